#include "playback/Player.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QTimer>
#include <gtest/gtest.h>

#include "common/JsonReader.h"
#include "common/WindowTimers.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/toolkit/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/ListPageControls.h"
#include "service/ListPageViews.h"
#include "service/SongDetails.h"
#include "service/StationPlaylists.h"
#include "common/Threads.h"
#include "service/SongRow.h"
#include "common/Utf8ToGbkText.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/Settings.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

struct Player : ::testing::Test
{
    PlayerHost host;

    void SetUp() override { InitAudioEngine(); }

    // A station list of songs with the given sources, in reply order.
    static void PublishStation(const std::vector<std::string>& sources)
    {
        std::string json = R"({"result":{"data":[)";
        std::vector<std::string> order;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            json += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(900 + i) + R"(","name":"S)" +
                    std::to_string(i) + R"(","source":")" + sources[i] + R"(","user":{"name":"u"}})";
            order.push_back(std::to_string(i));
        }
        PublishPlaylist(json + "]}}", order);
        ListReady = 1;
        PlayMode = 1;
        StationSlot = 1;
    }

    // A stream that has a length and is stopped: a song that has ended.
    AudioHandle EndedStream()
    {
        const AudioHandle stream = Audio.CreateStream({}, {}, host.MediaUrl(FakeMediaFile::Tone10s));
        EXPECT_NE(stream, 0u);
        EXPECT_EQ(Audio.IsActive(stream), 0);
        return stream;
    }

    static void StopTick() { StopWindowTimer(MainHwnd, "时钟"); }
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
    // The tile takes clicks where it is painted: once its picture has arrived.
    ASSERT_TRUE(WaitUntil([] { return ChannelTiles[1].Widget() && ChannelTiles[1].HasRoundImage(); }));
    PumpFor(50);
    QWidget* tile = ChannelTiles[1].Widget();
    const QPoint centre = tile->rect().center();
    // Every caption shown while the click's station starts.
    std::vector<std::string> captions;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (captions.empty() || captions.back() != MainWindow.Title())
            captions.push_back(MainWindow.Title());
    });
    watch.start(20);
    SendMouse(tile, QEvent::MouseMove, centre, Qt::NoButton);
    SendMouse(tile, QEvent::MouseButtonPress, centre);
    SendMouse(tile, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(StationSlot, 1);
    watch.stop();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "LUMO流萤  --  " + name), captions.end());
    EXPECT_TRUE(SongList.Visible()) << "the click shows the song list";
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
    EXPECT_EQ(CurrentSourceUrl.Get(), dead + "?2");
    StopTick();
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
    EXPECT_EQ(host.fake.CountRequests("/channel/free-listen"), loads + 1);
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
    EXPECT_EQ(CurrentSoundId.Get(), "701");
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

TEST_F(Player, SecondStartDuringAStartDoesNotFreezePlayback)
{
    StationSlot = 1;
    QTimer::singleShot(300, [] { StartStation(); });
    StartStation();
    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
    EXPECT_FALSE(ListJson().empty());
    EXPECT_EQ(ListReady, 1);
    EXPECT_EQ(StationIdle, 1);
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
    ASSERT_TRUE(host.fake.WaitForRequests("/channel/free-listen", 1, 1000));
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
