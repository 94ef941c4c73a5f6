#include "playback/Player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>
#include <gtest/gtest.h>

#include "common/JsonReader.h"
#include "common/WindowTimers.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/ListPageControls.h"
#include "service/ListPagePlay.h"
#include "service/ListPageViews.h"
#include "service/SongDetails.h"
#include "service/StationPlaylists.h"
#include "common/Threads.h"
#include "service/SongRow.h"
#include "common/Utf8ToGbkText.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/Settings.h"
#include "shell/TimerNames.h"
#include "tests/support/BoxOpenMeanwhile.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

struct Player : ::testing::Test
{
    PlayerHost host;

    void SetUp() override { InitAudioEngine(); }

    // A station list of songs with the given sources, in reply order; the channel cover "pic"
    // and the hot recommendation's "pic_100" as given.
    static void PublishStation(const std::vector<std::string>& sources, const std::string& pic = "",
                               const std::string& pic100 = "")
    {
        std::string json = R"({"result":{"data":[)";
        std::vector<std::string> order;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            json += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(900 + i) + R"(","name":"S)" +
                    std::to_string(i) + R"(","source":")" + sources[i] + R"(","pic":")" + pic + R"(","pic_100":")" +
                    pic100 + R"(","user":{"name":"u"}})";
            order.push_back(std::to_string(i));
        }
        PublishPlaylist(json + "]}}", order);
        ListReady = 1;
        PlayMode = 1;
        StationSlot = 1;
    }

    AudioHandle EndedStream() const { return host.EndedStream(); }

    static void StopTick() { StopWindowTimer(MainHwnd, PlayerTickTimer); }
};

std::string Item(const std::string& listJson, const std::string& index, const std::string& member)
{
    JsonReader reader;
    reader.Parse(listJson);
    return reader.GetText("result.data[" + index + "]." + member);
}

} // namespace

TEST_F(Player, TileClickPlaysTheShuffledChannelEndToEnd)
{
    const std::string name = ChannelTileLabels[1].Text();
    EXPECT_EQ(name, Utf8ToGbkText(host.channel->name));
    ShowCollectionView();
    MainWindow.Show();
    // The tile takes clicks where it is painted: once its picture has arrived.
    ASSERT_TRUE(WaitUntil([] { return IsShown(ChannelTiles[1]) && ChannelTiles[1].HasRoundImage(); }));
    PumpFor(50);
    const BaseControl& tile = ChannelTiles[1];
    const QPoint centre = QRect(QPoint(0, 0), Place(tile).rect.size()).center();
    // Every caption shown while the click's station starts.
    std::vector<std::string> captions;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (captions.empty() || captions.back() != MainWindow.Title())
            captions.push_back(MainWindow.Title());
    });
    watch.start(20);
    SendMouseTo(tile, QEvent::MouseMove, centre, Qt::NoButton);
    SendMouseTo(tile, QEvent::MouseButtonPress, centre);
    SendMouseTo(tile, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(StationSlot, 1);
    // The song list shows once the start's steps are done.
    EXPECT_TRUE(WaitUntil([] { return SongList.Visible(); }, 8000)) << "the click shows the song list";
    watch.stop();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "LUMO流萤  --  " + name), captions.end());
    EXPECT_TRUE(SongListTab.Disable());

    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
    const StationPlaylist list = PlayList.Get();
    const std::string first = list.queueOrder.at(0);
    EXPECT_EQ(MainWindow.Title(), "LUMO流萤  - " + Item(list.listJson, first, "name"));
    EXPECT_EQ(CurrentSourceUrl.Get(), Item(list.listJson, first, "source"));
    EXPECT_EQ(CurrentSoundId.Get(), Item(list.listJson, first, "id"));
    EXPECT_EQ(PlayMode, 1);

    ASSERT_EQ(SongList.RowCount(), static_cast<int>(list.queueOrder.size()));
    EXPECT_EQ(SongList.RowCount(), static_cast<int>(host.channel->songs.size()));
    for (int k = 1; k <= SongList.RowCount(); ++k) {
        const SongRow row = ReadSongRow(SongList, k);
        EXPECT_EQ(row.number, std::to_string(k));
        EXPECT_EQ(row.songId, Item(list.listJson, list.queueOrder[k - 1], "id")) << k;
    }

    ASSERT_TRUE(WaitUntil([] { return TimeLabel.Text().rfind("00:01/", 0) == 0; }, 5000)) << TimeLabel.Text();
    EXPECT_GT(ProgressSlider.Value(), 0.0f);
    ASSERT_TRUE(WaitUntil([] { return InfoUploaderLabel.Text().find("上传") != std::string::npos; }, 5000));
    const FakeSong* song = FakeCatalogue::Shared().Song(std::stoll(CurrentSoundId.Get()));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(InfoUploaderLabel.Text(), UploaderLine(StatusLabel.Text(), song->createTime));
    EXPECT_EQ(CurrentSong.id.Get(), CurrentSoundId.Get());
}

TEST_F(Player, BufferingTicksOnADeadUrlThenSkip)
{
    const std::string dead = "http://127.0.0.1:1/none.mp3";
    PublishStation({dead, dead + "?2", dead + "?3"});
    QueuePos = 1;
    StreamHandle = 0;
    for (int tick = 1; tick <= 12; ++tick) {
        PlayerTick();
        EXPECT_EQ(StatusLabel.Text(), tick <= 10 ? "歌曲缓冲中..." : "缓冲失败,切换下一首") << tick;
        EXPECT_EQ(QueuePos, 1);
    }
    PlayerTick(); // the 13th: waits two seconds, then opens the next entry
    EXPECT_EQ(QueuePos, 2);
    EXPECT_EQ(BufferTicks, 0);
    PlayerTick(); // a tick during that wait counts on
    EXPECT_EQ(QueuePos, 2);
    EXPECT_EQ(BufferTicks, 1);
    EXPECT_EQ(StatusLabel.Text(), "歌曲缓冲中...");
    EXPECT_TRUE(WaitUntil([&] { return CurrentSourceUrl.Get() == dead + "?2"; }));
    StopTick();
}

// Every stream of the station answers 404, the tick on its own timer: the ticks inside the
// wait after a skip go on showing the buffering and counting, so the next entry starts with
// the count carried over; when the skipped entry was the last, a tick inside the wait already
// restarts the station.
TEST_F(Player, TicksRunInsideTheWaitAfterASkip)
{
    host.fake.SetFailure("/gone.mp3", FakeFailure::NotFound);
    const std::string gone = "http://127.0.0.1:" + std::to_string(host.fake.Port()) + "/gone.mp3";
    PublishStation({gone + "?1", gone + "?2"});
    QueuePos = 1;
    bool bufferingShownInTheWait = false;
    int carried = -1;
    auto look = [&] {
        const bool waiting = QueuePos == 2 && CurrentSourceUrl.Get() == gone + "?1";
        if (waiting && StatusLabel.Text() == "歌曲缓冲中..." && BufferTicks > 0)
            bufferingShownInTheWait = true;
        if (carried < 0 && CurrentSourceUrl.Get() == gone + "?2")
            carried = BufferTicks; // the tick is stopped from the song change to the next open
        return carried >= 0;
    };
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, look);
    probe.start(5);
    PlayNextFromChannel();
    ASSERT_TRUE(WaitUntil(look, 20000));
    probe.stop();
    EXPECT_TRUE(bufferingShownInTheWait);
    EXPECT_GT(carried, 0) << "the count of the ticks inside the wait is carried to the next entry";
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, PlayerTickTimer); }, 8000));
    StopTick();

    // The last entry skipped by hand, the tick's timer stopped: a tick inside the wait is what
    // restarts the station.
    const int loads = host.fake.CountRequests("/channel/free-listen");
    QueuePos = 2;
    StreamHandle = 0;
    BufferTicks = 0;
    for (int tick = 1; tick <= 13; ++tick)
        PlayerTick();
    ASSERT_EQ(QueuePos, 3);
    ASSERT_EQ(StationIdle, 1);
    PlayerTick();
    EXPECT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/channel/free-listen") > loads; }, 5000))
        << "a tick inside the wait restarts the used-up station";
    EXPECT_TRUE(WaitUntil([] { return StationIdle == 1; }, 8000));
}

TEST_F(Player, EndOfSongAdvancesAndTheStationEndReloads)
{
    PublishStation({"a", "b", "c"});
    QueuePos = 1;
    StreamHandle = EndedStream();
    PlayerTick();
    EXPECT_EQ(QueuePos, 2);
    ASSERT_TRUE(WaitUntil([] { return CurrentSoundId.Get() == "901"; }));
    StopTick();

    const int loads = host.fake.CountRequests("/channel/free-listen");
    QueuePos = 3;
    StreamHandle = EndedStream();
    StationIdle = 1;
    PlayerTick(); // the last song ended: only the position moves
    EXPECT_EQ(QueuePos, 4);
    EXPECT_EQ(host.fake.CountRequests("/channel/free-listen"), loads);
    PlayerTick(); // past the end: the station loads afresh
    EXPECT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/channel/free-listen") == loads + 1; }));
    EXPECT_EQ(QueuePos, 1);
    StopTick();
}

TEST_F(Player, ListSourcesWrapToRowOne)
{
    CollectionList.ClearRows();
    AppendSongRow(CollectionList, SongRow{"x1", "1", "one", "u", "701", 0});
    AppendSongRow(CollectionList, SongRow{"x2", "2", "two", "u", "702", 0});
    PlayMode = 1;
    FromCollection = 1;
    FromUploaderList = 1; // a second flag: the collection alone is followed
    QueuePos = 2;
    StreamHandle = EndedStream();
    PlayerTick();
    EXPECT_EQ(QueuePos, 3);
    PlayerTick();
    EXPECT_EQ(QueuePos, 1);
    EXPECT_TRUE(WaitUntil([] { return CurrentSoundId.Get() == "701"; }, 2000)); // a posted step later
    EXPECT_EQ(MainWindow.Title(), "LUMO流萤  - one");
    StopTick();

    // A row that cannot be opened is skipped at once on the 13th tick.
    StreamHandle = 0;
    for (int tick = 1; tick <= 13; ++tick)
        PlayerTick();
    EXPECT_EQ(QueuePos, 2);
    EXPECT_EQ(CurrentSoundId.Get(), "702");
    StopTick();
}

TEST_F(Player, PauseResumeVolumeAndSeek)
{
    PlayMode = 0; // no source: the tick leaves the song alone
    CurrentSourceUrl.Set(host.MediaUrl(FakeMediaFile::Tone10s));
    VolumeBar.Pos(100);
    PlayerThread.Set(StartThread(PlayCurrentSong));
    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 5000));
    const AudioHandle stream = StreamHandle;

    TogglePlayPause();
    EXPECT_EQ(PlayPauseButton.Text(), "暂停");
    EXPECT_EQ(Audio.IsActive(stream), 3);
    const auto paused = Audio.GetPosition(stream);
    PumpFor(300);
    EXPECT_EQ(Audio.GetPosition(stream), paused);
    TogglePlayPause();
    EXPECT_EQ(PlayPauseButton.Text(), "播放");
    EXPECT_EQ(Audio.IsActive(stream), 1);
    EXPECT_GE(Audio.GetPosition(stream), paused);

    VolumeBar.Pos(60);
    OnVolumeChanged();
    float volume = 0;
    ASSERT_TRUE(AudioLibrary::ChannelGetAttribute(stream, AudioLibrary::AttribVolume, volume));
    EXPECT_FLOAT_EQ(volume, 0.6f);
    EXPECT_EQ(ReadSetting("音量", ""), "60");

    const auto length = Audio.GetLength(stream);
    ProgressSlider.Value(51);
    OnSeek();
    EXPECT_NEAR(static_cast<double>(Audio.GetPosition(stream)), length / 2.0, 44100 * 4 * 0.1);
    StopTick();
}

// A second start while one is in progress leaves it to go on: before its first song is chosen,
// and while that song's stream (slowed here) is still opening.
TEST_F(Player, SecondStartDuringAStartDoesNotFreezePlayback)
{
    for (std::string_view name : {FakeMediaFile::Tone10s, FakeMediaFile::Tone60s, FakeMediaFile::Steps})
        host.fake.SetFailure(MediaPath(name), FakeFailure::Slow, 1500);
    StationSlot = 1;
    for (const bool whileTheSongOpens : {false, true}) {
        SCOPED_TRACE(whileTheSongOpens ? "while the song opens" : "before the song is chosen");
        ASSERT_TRUE(WaitUntil([] { return StationIdle == 1; }, 8000));
        CurrentSourceUrl.Set("");
        bool secondStarted = false;
        QTimer second;
        QObject::connect(&second, &QTimer::timeout, [&] {
            if (secondStarted || StationIdle != 0 || (whileTheSongOpens && CurrentSourceUrl.Get().empty()))
                return;
            secondStarted = true;
            StartStation();
        });
        second.start(whileTheSongOpens ? 5 : 300);
        StartStation();
        ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 10000)) << "the station stayed silent";
        EXPECT_TRUE(secondStarted);
        EXPECT_FALSE(ListJson().empty());
        EXPECT_EQ(ListReady, 1);
        EXPECT_TRUE(WaitUntil([] { return StationIdle == 1; }));
    }
}

TEST_F(Player, AnOldStationsRetryChainYieldsToANewerChoice)
{
    host.fake.SetFailure("/channel/free-listen", FakeFailure::Slow, 2500);
    CollectionList.ClearRows();
    AppendSongRow(CollectionList, SongRow{host.MediaUrl(FakeMediaFile::Tone10s), "1", "mine", "u", "777", 0});
    StationSlot = 1;
    QTimer::singleShot(1300, [] { // the station's first song is still waiting for its list
        FromCollection = 1;
        QueuePos = 1;
        PlayNextFromCollection();
    });
    StartStation();
    ASSERT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/channel/free-listen") >= 1; }, 2000));
    ASSERT_TRUE(WaitUntil([] { return CurrentSoundId.Get() == "777"; }, 5000));
    // The old station's list arrives after the newer choice; what its loader and retry chain
    // could still do would follow within a retry step.
    ASSERT_TRUE(WaitUntil([&] { return host.fake.WaitForReplies("/channel/free-listen", 1, 0); }, 10000));
    PumpFor(600);
    EXPECT_EQ(CurrentSoundId.Get(), "777");
    EXPECT_EQ(FromCollection, 1);
    EXPECT_EQ(TitleLabel.Text(), "mine");
    StopTick();
}

TEST_F(Player, AStationReplyWithoutSongsKeepsThePreviousRows)
{
    StationSlot = 1;
    StartStation();
    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
    StopTick();
    const int rows = SongList.RowCount();
    const SongRow first = ReadSongRow(SongList, 1);
    const auto order = PlayList.Get().queueOrder;

    for (const char* reply : {R"({"state":1,"result":{"data":[]}})", "<html>502</html>"}) {
        SCOPED_TRACE(reply);
        const std::string body = reply;
        host.fake.Route("POST", "/channel/free-listen",
                        [body](const FakeRequest&, FakeReply& answer) { answer.Content(body, "application/json"); });
        const ThreadHandle loader = StartThread(LoadChannelPlaylist);
        ASSERT_TRUE(WaitUntil([&] { return loader->Ended(); }, 5000));
        EXPECT_EQ(ListReady, 0);
        EXPECT_EQ(ListJson(), body);
        EXPECT_EQ(PlayList.Get().queueOrder, order);
        EXPECT_EQ(SongList.RowCount(), rows);
        EXPECT_EQ(ReadSongRow(SongList, 1).songId, first.songId);
    }
}

// The button and the tray's item pressed together: one next command runs, the position moves once.
TEST_F(Player, OneNextCommandAtATime)
{
    PublishStation({"a", "b", "c"});
    QueuePos = 1;
    StationIdle = 1;
    StartNextSongThread();
    StartNextSongThread();
    ASSERT_TRUE(WaitUntil([] { return CurrentSoundId.Get() == "901"; }, 5000));
    PumpFor(1000); // a second command would have advanced by now
    EXPECT_EQ(QueuePos, 2);
    EXPECT_EQ(CurrentSoundId.Get(), "901");
    StopTick();
}

// A slot that names no tile is the hot recommendation for the tick, the next command and the
// song list alike: its cover is "pic_100", as the station start already takes it.
TEST_F(Player, AStationSlotOutsideTheTilesIsTheHotRecommendationEverywhere)
{
    const std::string hotCover = ReadMediaFile(FakeMediaFile::CoverPng);
    const std::string channelCover = ReadMediaFile(FakeMediaFile::CoverJpg);
    ASSERT_NE(hotCover, channelCover);
    SongList.ClearRows();
    for (int k = 1; k <= 3; ++k)
        AppendSongRow(SongList, SongRow{"x", std::to_string(k), "S", "u", std::to_string(899 + k), 0});
    HotNextRepeated = 1; // the next command advances instead of repeating its first hot entry
    struct Path
    {
        const char* name;
        void (*advance)(Player&);
    };
    const Path paths[] = {
        {"tick",
         [](Player& test) {
             test.host.fake.ClearLog();
             StreamHandle = test.EndedStream();
             PlayerTick();
         }},
        {"next", [](Player&) { StartNextSongThread(); }},
        {"song list",
         [](Player&) {
             SongList.SelectedRow(2);
             PlayFromSongList();
         }},
    };
    for (int slot : {0, 12, -1}) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + " with slot " + std::to_string(slot));
            PublishStation({"x", "y", "z"}, host.MediaUrl(FakeMediaFile::CoverJpg),
                           host.MediaUrl(FakeMediaFile::CoverPng));
            StationSlot = slot;
            StationIdle = 1;
            HotRankMode = 0;
            QueuePos = 1;
            CoverImage.Image("");
            CurrentSoundId.Set("");
            path.advance(*this);
            ASSERT_TRUE(WaitUntil([] { return CurrentSoundId.Get() == "901"; }, 5000));
            EXPECT_EQ(CoverImage.Image(), hotCover);
            EXPECT_EQ(StationSlot, slot);
            ASSERT_TRUE(WaitUntil([] { return StationIdle == 1 && !NextSongButton.Disable(); }, 5000));
            StopTick();
        }
    }
}

// A cover is a picture of at most the picture cap: one of exactly 4 MiB (the small picture
// with trailing bytes) shows, one of 5 MiB shows no picture, and the song plays either way.
TEST_F(Player, ACoverOverThePictureCapShowsNoPicture)
{
    const std::string picture = ReadMediaFile(FakeMediaFile::CoverJpg);
    const struct
    {
        const char* name;
        long long bytes;
        bool shown;
    } cases[] = {
        {"4 MiB, the cap", 4LL << 20, true},
        {"5 MiB", 5LL << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake repeats the picture until the client leaves, its length announced.
        PublishStation({host.MediaUrl(FakeMediaFile::Tone10s)},
                       host.MediaUrl(FakeMediaFile::CoverJpg) + "?endless=1&announce=" + std::to_string(c.bytes));
        QueuePos = 1;
        CoverImage.Image("");
        CurrentSoundId.Set("");
        const ThreadHandle chain = StartThread(PlayNextFromChannel);
        ASSERT_TRUE(WaitUntil([&] { return chain->Ended(); }, 15000)) << "the station's step did not end";
        EXPECT_EQ(CurrentSoundId.Get(), "900") << "the song was not opened";
        std::string shown;
        if (c.shown) {
            while (static_cast<long long>(shown.size()) < c.bytes)
                shown += picture;
            shown.resize(static_cast<std::size_t>(c.bytes));
        }
        EXPECT_EQ(CoverImage.Image().size(), shown.size());
        EXPECT_TRUE(CoverImage.Image() == shown) << "the cover is not the picture that came";
        StopTick();
    }
}

// A position outside the play order never indexes it: the station is loaded afresh.
TEST_F(Player, AQueuePosOutsideTheOrderRestartsTheStation)
{
    for (int pos : {0, 4, -2}) {
        SCOPED_TRACE(pos);
        PublishStation({"a", "b", "c"});
        StationIdle = 1;
        QueuePos = pos;
        const int loads = host.fake.CountRequests("/channel/free-listen");
        const ThreadHandle chain = StartThread(PlayNextFromChannel);
        ASSERT_TRUE(WaitUntil([&] { return chain->Ended(); }, 8000));
        EXPECT_EQ(host.fake.CountRequests("/channel/free-listen"), loads + 1);
        EXPECT_NE(CurrentSoundId.Get().rfind("90", 0), 0u) << "an entry of the old order was opened";
        ASSERT_TRUE(WaitUntil([] { return StationIdle == 1; }, 5000));
        StopTick();
    }
}

// The generation is checked once more after the cover has arrived: a choice made while the
// station's cover was still loading keeps its song.
TEST_F(Player, AChoiceMadeDuringTheCoverFetchWinsOverTheStationSong)
{
    host.SlowCovers(1500);
    PublishStation({host.MediaUrl(FakeMediaFile::Tone10s)}, host.MediaUrl(FakeMediaFile::CoverJpg));
    QueuePos = 1;
    CollectionList.ClearRows();
    AppendSongRow(CollectionList, SongRow{host.MediaUrl(FakeMediaFile::Tone10s), "1", "mine", "u", "777", 0});
    const ThreadHandle chain = StartThread(PlayNextFromChannel);
    ASSERT_TRUE(WaitUntil([&] { return *host.coversPending > 0; }, 5000));
    FromCollection = 1;
    QueuePos = 1;
    PlayNextFromCollection();
    ASSERT_TRUE(WaitUntil([&] { return chain->Ended(); }, 8000));
    EXPECT_EQ(CurrentSoundId.Get(), "777");
    EXPECT_EQ(TitleLabel.Text(), "mine");
    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 5000));
    StopTick();
}

// The tick opens the next entry on the UI thread: the window keeps answering while its cover comes.
TEST_F(Player, TheWindowAnswersWhileTheTickWaitsForACover)
{
    host.SlowCovers(1500);
    PublishStation({"a", "b"}, host.MediaUrl(FakeMediaFile::CoverJpg));
    QueuePos = 1;
    StreamHandle = EndedStream();
    EXPECT_GT(host.TimerRunsWhileACoverComes(PlayerTick, "901"), 0);
    EXPECT_EQ(CurrentSoundId.Get(), "901");
    EXPECT_EQ(CoverImage.Image(), ReadMediaFile(FakeMediaFile::CoverJpg));
    StopTick();
}

// A box opened while a station starts, or while the tick opens the station's next entry (its
// cover slow), has a loop of its own: the song plays while the box is still open.
TEST_F(Player, ABoxOpenedDuringAStationsStepsDoesNotHoldTheSongBack)
{
    host.SlowCovers(1500);
    struct Case
    {
        const char* name;
        void (*begin)(Player&);
        std::string (*song)(); // the id the steps open
    };
    for (const Case& c : {Case{"tick",
                               [](Player& test) {
                                   PublishStation({test.host.MediaUrl(FakeMediaFile::Tone10s),
                                                   test.host.MediaUrl(FakeMediaFile::Tone10s)},
                                                  test.host.MediaUrl(FakeMediaFile::CoverJpg));
                                   QueuePos = 1;
                                   StreamHandle = test.EndedStream();
                                   PlayerTick();
                               },
                               [] { return std::string("901"); }},
                          Case{"station start",
                               [](Player&) {
                                   StationSlot = 1;
                                   StationIdle = 1;
                                   StartStation();
                               },
                               [] {
                                   const StationPlaylist list = PlayList.Get();
                                   return list.queueOrder.empty() ? std::string("none")
                                                                  : Item(list.listJson, list.queueOrder[0], "id");
                               }}}) {
        SCOPED_TRACE(c.name);
        CurrentSoundId.Set("");
        EXPECT_TRUE(HappensWhileABoxIsOpen(
            [&] { c.begin(*this); },
            [&] { return CurrentSoundId.Get() == c.song() && Audio.IsActive(StreamHandle) == 1; }))
            << "the song waited for the box to close";
        ASSERT_TRUE(WaitUntil([] { return StationIdle == 1; }, 8000));
        StopTick();
    }
}

// A box opened while the tick waits before the next entry has a loop of its own: the next song
// plays while the box is still open.
TEST_F(Player, ABoxOpenedDuringATicksWaitDoesNotHoldTheNextSongBack)
{
    struct Case
    {
        const char* name;
        void (*begin)(Player&);
        const char* song; // the id the tick opens
    };
    for (const Case& c :
         {Case{"13th buffering tick of a station",
               [](Player& test) {
                   PublishStation({"http://127.0.0.1:1/none.mp3", test.host.MediaUrl(FakeMediaFile::Tone10s)});
                   QueuePos = 1;
                   StreamHandle = 0;
                   for (int tick = 1; tick <= 13; ++tick)
                       PlayerTick();
               },
               "901"},
          Case{"end of a song of the collection",
               [](Player& test) {
                   CollectionList.ClearRows();
                   AppendSongRow(CollectionList,
                                 SongRow{test.host.MediaUrl(FakeMediaFile::Tone10s), "1", "one", "u", "701", 0});
                   PlayMode = 1;
                   FromCollection = 1;
                   QueuePos = 0;
                   StreamHandle = test.EndedStream();
                   PlayerTick();
               },
               "701"}}) {
        SCOPED_TRACE(c.name);
        CurrentSoundId.Set("");
        EXPECT_TRUE(HappensWhileABoxIsOpen(
            [&] { c.begin(*this); },
            [&] { return CurrentSoundId.Get() == c.song && Audio.IsActive(StreamHandle) == 1; }, 0))
            << "the song waited for the box to close";
        StopTick();
    }
}

// The last song ended with the list page open and the fresh playlist is slow or fails: a
// double-click on a row meanwhile plays that row, from the list the rows show, and a late
// reply is dropped.
TEST_F(Player, ADoubleClickDuringAStationReloadPlaysTheRowItShows)
{
    StationSlot = 1;
    StartStation();
    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
    StopTick();
    ASSERT_GE(SongList.RowCount(), 3);
    const int rows = SongList.RowCount();

    struct Case
    {
        const char* name;
        FakeFailure failure;
        int row;
    };
    for (const Case& c : {Case{"slow playlist", FakeFailure::Slow, 2}, Case{"failed playlist", FakeFailure::Html, 3}}) {
        SCOPED_TRACE(c.name);
        const SongRow chosen = ReadSongRow(SongList, c.row);
        host.fake.SetFailure("/channel/free-listen", c.failure, 3000);
        const int loads = host.fake.CountRequests("/channel/free-listen");
        QTimer::singleShot(500, [&] { // the reload is waiting for its playlist, or has failed
            SongList.SelectedRow(c.row);
            PlayFromSongList();
        });
        QueuePos = QueueOrderSize() + 1;
        StationIdle = 1;
        PlayerTick(); // the station is used up: it reloads
        EXPECT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/channel/free-listen") >= loads + 1; }));
        ASSERT_TRUE(
            WaitUntil([&] { return CurrentSoundId.Get() == chosen.songId && Audio.IsActive(StreamHandle) == 1; }, 8000))
            << StatusLabel.Text();
        EXPECT_EQ(TitleLabel.Text(), chosen.name);
        EXPECT_EQ(QueuePos, c.row);
        PumpFor(3000); // a late playlist arrives meanwhile and must change nothing
        EXPECT_EQ(CurrentSoundId.Get(), chosen.songId);
        EXPECT_EQ(SongList.RowCount(), rows);
        EXPECT_EQ(ReadSongRow(SongList, c.row).songId, chosen.songId);
        EXPECT_EQ(Audio.IsActive(StreamHandle), 1);
        StopTick();
        host.fake.ClearFailures();
    }
}

// A song opened by its id ends while its repeat is still opening, and the listener picks
// another song: the repeat gives way, whether its open then succeeds or fails.
TEST_F(Player, AByIdRepeatStillOpeningGivesWayToTheNextSong)
{
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "the late open succeeds" : "the late open fails");
        auto release = std::make_shared<std::atomic<bool>>(false);
        host.fake.Route("", "/slow-by-id.mp3", [release, opens](const FakeRequest& request, FakeReply& reply) {
            for (int waited = 0; !*release && waited < 10000; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (opens)
                ServeBytes(request, reply, ReadMediaFile(FakeMediaFile::Tone10s), "audio/mpeg");
            else
                reply.status = 404;
        });
        host.fake.ClearLog();
        PlayMode = 2;
        CurrentSourceUrl.Set(host.fake.BaseUrl() + "/slow-by-id.mp3");
        StreamHandle = EndedStream();
        PlayerTick(); // the song has ended: its repeat starts opening
        ASSERT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/slow-by-id.mp3") == 1; }, 15000));
        const ThreadHandle repeat = PlayerThread.Get();
        ASSERT_TRUE(repeat && !repeat->Ended()) << "the repeat is not the player thread";
        PlayerTick();
        EXPECT_EQ(PlayerThread.Get(), repeat) << "a second repeat started while the first opens";

        CollectionList.ClearRows();
        AppendSongRow(CollectionList, SongRow{host.MediaUrl(FakeMediaFile::Tone10s), "1", "next", "u", "778", 0});
        CollectionList.SelectedRow(1);
        PlayFromCollection();
        ASSERT_TRUE(
            WaitUntil([] { return CurrentSoundId.Get() == "778" && Audio.IsActive(StreamHandle) == 1; }, 15000));
        const AudioHandle next = StreamHandle;
        *release = true;
        ASSERT_TRUE(WaitUntil([&] { return repeat->Ended(); }, 15000));
        EXPECT_EQ(StreamHandle, next);
        EXPECT_EQ(Audio.IsActive(next), 1);
        EXPECT_EQ(PlayMode, 1);
        ASSERT_TRUE(WaitUntil([] { return ListPlayBusy == 0; }, 8000)); // the double-click's last step
        StopTick();
        KillThread(PlayerThread.Get());
        Audio.FreeStream(next);
    }
}

// The minimised window's caption: the marquee of the title while the song plays, "LUMO 暂停播放"
// while it is paused, the title again once the window is back.
TEST_F(Player, MinimisedAndPausedCaptions)
{
    PlayMode = 0;
    CurrentSourceUrl.Set(host.MediaUrl(FakeMediaFile::Tone60s));
    PlayerThread.Set(StartThread(PlayCurrentSong));
    ASSERT_TRUE(
        WaitUntil([] { return Audio.IsActive(StreamHandle) == 1 && WindowTimerRunning(MainHwnd, PlayerTickTimer); }));
    StopTick();
    MainWindow.Show();
    MainWindow.Widget()->showMinimized();
    ASSERT_TRUE(WaitUntil([] { return MainWindow.ShowState() == 1; }));
    TitleLabel.Text("AB");
    MainWindow.Title("before");
    MarqueeText.Set("");
    MarqueeLength = 0;
    MarqueePos = 0;

    const std::string spaces(11, ' ');
    const std::vector<std::string> expected = {"before", "正在播放: " + spaces + "AB",
                                               "正在播放: " + spaces.substr(2) + "AB",
                                               "正在播放: " + spaces.substr(3) + "AB"};
    for (const std::string& caption : expected) {
        PlayerTick();
        EXPECT_EQ(MainWindow.Title(), caption);
    }
    TogglePlayPause();
    PlayerTick();
    EXPECT_EQ(MainWindow.Title(), "LUMO 暂停播放");
    MainWindow.Widget()->showNormal();
    ASSERT_TRUE(WaitUntil([] { return MainWindow.ShowState() == 0; }));
    PlayerTick();
    EXPECT_EQ(MainWindow.Title(), BaseCaption.Get() + "  - AB");
}
