// The desktop overlays driven by the real player: a station song from the fake service
// starts the tip, the lyrics and the bullet comments, and a skip moves them to the next song.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Encodings.h"
#include "common/Utf8ToGbkText.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/BulletComments.h"
#include "playback/LrcText.h"
#include "playback/LyricRenderer.h"
#include "playback/Lyrics.h"
#include "playback/LyricsLineWindow.h"
#include "playback/OverlayWindows.h"
#include "playback/Player.h"
#include "playback/PlaySources.h"
#include "shell/Exit.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/SettingsMenu.h"
#include "shell/TimerNames.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeLyrics.h"

namespace {

using Clock = std::chrono::steady_clock;

// A song of the fake's catalogue that the fake lyrics service has lyrics for.
struct StationSong
{
    std::string id;
    std::string title; // GBK, as the player bar shows it
    std::vector<LyricLine> lyrics;
};

struct PlayerOverlays : ::testing::Test
{
    PlayerHost host;
    std::vector<StationSong> songs;

    void SetUp() override
    {
        InitAudioEngine();
        BuildOverlayWindows();
        LyricsOn = 1;
        LyricsFontSize = 30;
        PublishTwoSongsWithLyrics();
    }

    void TearDown() override
    {
        KillThread(ToastThread.Get());
        StopAvatarThreads();
        EXPECT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 5000));
    }

    // A station of two songs of channel 1, both with lyrics on the fake, streaming a 60 s tone.
    void PublishTwoSongsWithLyrics()
    {
        std::string json = R"({"result":{"data":[)";
        for (std::int64_t id : host.channel->songs) {
            const FakeSong* song = FakeCatalogue::Shared().Song(id);
            const std::string number = song->name.substr(song->name.rfind(' ') + 1);
            if (std::stoi(number) % 4 == 0)
                continue; // the fake has no lyrics for these
            const std::string title = Utf8ToGbkText(song->name);
            json += std::string(songs.empty() ? "" : ",") + R"({"id":")" + std::to_string(id) + R"(","name":")" +
                    title + R"(","source":")" + host.MediaUrl(FakeMediaFile::Tone60s) + R"(","user":{"name":"u"}})";
            songs.push_back({std::to_string(id), title, ParseLrcText(Utf8ToGbkText(FakeLyricsText(song->name)))});
            if (songs.size() == 2)
                break;
        }
        ASSERT_EQ(songs.size(), 2u);
        PublishPlaylist(json + "]}}", {"0", "1"});
        ListReady = 1;
        PlayMode = 1;
        StationSlot = 1;
        StationIdle = 1;
        QueuePos = 1;
    }

    // Opens the station's current entry as the tick does; returns once it plays.
    Clock::time_point PlayFirstSong()
    {
        StartThread(PlayNextFromChannel);
        EXPECT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
        return Clock::now();
    }

    // The bullet batch of a fetch that has laid out its comments, other than `old`.
    static std::shared_ptr<BulletBatch> LaidOutBatch(const std::shared_ptr<BulletBatch>& old = nullptr)
    {
        std::shared_ptr<BulletBatch> batch;
        EXPECT_TRUE(WaitUntil(
            [&] {
                batch = CurrentBulletBatch();
                return batch && batch != old && batch->laidOut;
            },
            8000));
        return batch;
    }

    static const LyricsLineWindow& LyricsWindow()
    {
        return *static_cast<const LyricsLineWindow*>(WidgetOfHandle(LyricsHwnd));
    }

    // Whether the lyrics window comes to show exactly this line, centred on the screen.
    static bool ShowsLine(const std::string& text, int timeoutMs = 5000)
    {
        const QImage expected = RenderLyricLine(text, 30, "黑体", 0x00FEE3, 0x00B133);
        return WaitUntil(
            [&] {
                const LyricsLineWindow& window = LyricsWindow();
                return window.Line() == expected && window.width() == LyricLineWidth(text.size(), 30) &&
                       window.x() == (ScreenWidth.load() - window.width()) / 2;
            },
            timeoutMs);
    }

    // Whether the window comes to show the line in force at the playing second.
    static bool ShowsLineInForce(const std::vector<LyricLine>& lines, int timeoutMs)
    {
        return WaitUntil(
            [&] {
                const int second = Audio.PositionMinutes(StreamHandle) * 60 + Audio.PositionSeconds(StreamHandle);
                const auto k = LineInForceAt(lines, second);
                return k && ShowsLine(lines[*k].text, 0);
            },
            timeoutMs);
    }

    static bool ShowsNoLine()
    {
        const QImage& line = LyricsWindow().Line();
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x)
                if (qAlpha(line.pixel(x, y)) != 0)
                    return false;
        return true;
    }

    // Seeks as the released slider does: value x length / 102.
    static void SeekTo(float sliderValue)
    {
        ProgressSlider.Value(sliderValue);
        OnSeek();
    }

    static const std::string& TextAt(const std::vector<LyricLine>& lines, std::optional<std::size_t> k)
    {
        EXPECT_TRUE(k.has_value());
        return lines.at(k.value_or(0)).text;
    }
};

bool TipShows(const std::string& title)
{
    return WaitUntil(
        [&] {
            return ToastWindow.Visible() && ToastLabels[1].Text() == title &&
                   ToastWindow.Left() == ScreenWidth.load() - ToastWindow.Width() &&
                   ToastWindow.Top() == ToastTop.load();
        },
        4000);
}

} // namespace

TEST_F(PlayerOverlays, ASongStartShowsTipLyricsAndBulletsAndASkipMovesThemToTheNextSong)
{
    // Hidden in the tray: every song start slides the tip in.
    MainWindow.Visible(false);
    PlayFirstSong();
    EXPECT_EQ(TitleLabel.Text(), songs[0].title);
    EXPECT_TRUE(TipShows(songs[0].title));

    // The first tick that finds the stream playing looks the lyrics up with the song's title.
    ASSERT_TRUE(WaitUntil([] { return LyricsLoaded.load() == 1; }, 5000));
    const auto searches = host.fake.RequestsTo("/search");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].Param("keyword"), GbkToUtf8(songs[0].title));
    EXPECT_EQ(CurrentLyricLines(), songs[0].lyrics);
    EXPECT_TRUE(ShowsLine(songs[0].title));

    // Bullet comments two seconds after the song started, laid out in the three lanes: by the
    // fake's own clock the fetch comes at least 2 s after the song's stream was asked for.
    ASSERT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/bullet/get") == 1; }, 8000));
    const auto streams = host.fake.RequestsTo(MediaPath(FakeMediaFile::Tone60s));
    ASSERT_FALSE(streams.empty());
    EXPECT_GE(host.fake.RequestsTo("/bullet/get")[0].received - streams.front().received,
              std::chrono::milliseconds(2000));
    EXPECT_EQ(host.fake.RequestsTo("/bullet/get")[0].Param("sound_id"), songs[0].id);
    const auto first = LaidOutBatch();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->avatars.size(), 12u);
    for (std::size_t i = 0; i < first->avatars.size(); ++i)
        EXPECT_EQ(first->avatars[i]->Top(), 10 + 40 * static_cast<int>(i % 3)) << i;
    EXPECT_TRUE(BulletWindow.Visible());
    const int start = first->strip.Left();
    EXPECT_LE(start, BulletWindow.Width() + 10);
    EXPECT_TRUE(WaitUntil([&] { return first->strip.Left() <= start - 10; }, 2000));

    // A seek draws the line in force there; the ticks then draw each line as it starts.
    SeekTo(56); // 56 x 60 s / 102: second 32
    const int second = Audio.PositionMinutes(StreamHandle) * 60 + Audio.PositionSeconds(StreamHandle);
    EXPECT_TRUE(ShowsLine(TextAt(songs[0].lyrics, LineInForceAt(songs[0].lyrics, second))));
    EXPECT_TRUE(ShowsLine(TextAt(songs[0].lyrics, LineStartingAt(songs[0].lyrics, 34, std::nullopt)), 4000));

    // Next: the band is cleared once the stream has stopped, and the next song brings its
    // own tip, lyrics and comments.
    StartNextSongThread();
    ASSERT_TRUE(WaitUntil([&] { return first->cleared.load(); }, 3000));
    for (std::size_t i = 0; i < first->avatars.size(); ++i) {
        EXPECT_EQ(first->avatars[i]->GetHandle(), 0);
        EXPECT_EQ(first->boxes[i]->GetHandle(), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return CurrentTitle.Get() == songs[1].title; }, 5000));
    EXPECT_EQ(TitleLabel.Text(), songs[1].title);
    EXPECT_TRUE(TipShows(songs[1].title));
    EXPECT_TRUE(ShowsLine(songs[1].title));
    EXPECT_EQ(CurrentLyricLines(), songs[1].lyrics);
    const auto nextBatch = LaidOutBatch(first);
    ASSERT_TRUE(nextBatch);
    const auto fetches = host.fake.RequestsTo("/bullet/get");
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[1].Param("sound_id"), songs[1].id);
    EXPECT_TRUE(BulletWindow.Visible());
}

namespace {

// The names on a batch's comments, in order.
std::vector<std::string> CommentNames(const BulletBatch& batch)
{
    std::vector<std::string> names;
    for (const auto& label : batch.nameLabels)
        names.push_back(label->Text());
    return names;
}

// The names the fake gives the comments of a song (GBK).
std::vector<std::string> FakeCommentNames(const std::string& songId, std::size_t count)
{
    const auto& users = FakeCatalogue::Shared().Users();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(Utf8ToGbkText(users[(std::stoll(songId) + i) % users.size()].name));
    return names;
}

} // namespace

// The first song's comments come 4 s late, after a skip: the next song's own fetch found that one
// busy, so the late reply is dropped and the song playing gets its own comments.
TEST_F(PlayerOverlays, ALateBulletReplyForASkippedSongIsDroppedAndThePlayingSongGetsItsOwn)
{
    MainWindow.Visible(true);
    host.fake.SetFailure("/bullet/get", FakeFailure::Slow, 4000, 0, 1);
    PlayFirstSong();
    ASSERT_TRUE(WaitUntil([&] { return host.fake.CountRequests("/bullet/get") == 1; }, 8000));
    EXPECT_EQ(host.fake.RequestsTo("/bullet/get")[0].Param("sound_id"), songs[0].id);
    StartNextSongThread();
    ASSERT_TRUE(
        WaitUntil([&] { return CurrentSoundId.Get() == songs[1].id && Audio.IsActive(StreamHandle) == 1; }, 8000));

    const auto batch = LaidOutBatch();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->nameLabels.size(), 12u);
    ASSERT_NE(FakeCommentNames(songs[0].id, 12), FakeCommentNames(songs[1].id, 12));
    EXPECT_EQ(CommentNames(*batch), FakeCommentNames(songs[1].id, 12)) << "another song's comments";
    const auto fetches = host.fake.RequestsTo("/bullet/get");
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[1].Param("sound_id"), songs[1].id);
    // Nothing else comes over them while the song plays.
    PumpFor(1000);
    EXPECT_EQ(CurrentBulletBatch(), batch);
    EXPECT_EQ(host.fake.CountRequests("/bullet/get"), 2);
    EXPECT_TRUE(BulletWindow.Visible());
}

TEST_F(PlayerOverlays, SettingsTogglesAndTheExitTakeTheOverlaysDownWhileASongPlays)
{
    MainWindow.Visible(true);
    PlayFirstSong();
    const auto batch = LaidOutBatch();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(WaitUntil([] { return LyricsLoaded.load() == 1; }, 5000));
    EXPECT_FALSE(ToastWindow.Visible()); // the main window is on screen: no tip

    // Lyrics off: the line is cleared and neither a seek nor the ticks draw again.
    ToggleLyrics();
    EXPECT_TRUE(WaitUntil([] { return LyricsWindow().width() == 50 && ShowsNoLine(); }, 10000))
        << "the lyrics line was not cleared";
    SeekTo(56);
    PumpFor(1500); // past the line that starts at second 34
    EXPECT_TRUE(ShowsNoLine());
    // On again: the ticks draw the next line that starts.
    ToggleLyrics();
    EXPECT_TRUE(WaitUntil([] { return !ShowsNoLine(); }, 10000)) << "no line was drawn after lyrics went on";
    EXPECT_TRUE(ShowsLineInForce(songs[0].lyrics, 10000)) << "the line in force was not drawn";

    // Bullets off: the band hides and its comments go; on while playing fetches again.
    ASSERT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 10000)) << "the bullet fetch did not end";
    ToggleBulletComments();
    EXPECT_TRUE(WaitUntil([] { return BulletsOn == 0; })); // the band goes in a later step
    EXPECT_FALSE(BulletWindow.Visible());
    EXPECT_FALSE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));
    EXPECT_EQ(batch->strip.GetHandle(), 0);
    EXPECT_EQ(CurrentBulletBatch(), nullptr);
    ToggleBulletComments();
    const auto again = LaidOutBatch(batch);
    ASSERT_TRUE(again);
    EXPECT_EQ(host.fake.CountRequests("/bullet/get"), 2);
    EXPECT_TRUE(BulletWindow.Visible());

    // The exit destroys the three overlay windows and stops the band's timer and the sound.
    ASSERT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 10000)) << "the bullet fetch did not end";
    CleanUpBeforeExit();
    EXPECT_FALSE(IsWindow(BulletHwnd));
    EXPECT_FALSE(IsWindow(ToastHwnd));
    EXPECT_FALSE(IsWindow(LyricsHwnd));
    EXPECT_FALSE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));
    EXPECT_NE(Audio.IsActive(StreamHandle), 1);
}
