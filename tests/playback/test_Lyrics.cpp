#include "playback/Lyrics.h"
#include "playback/Player.h"
#include "tests/support/ThreadStarts.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "common/Encodings.h"
#include "common/HttpRequest.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "playback/AudioEngine.h"
#include "playback/LyricRenderer.h"
#include "playback/LyricsLineWindow.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeLyrics.h"
#include "tools/fake-service/FakeService.h"

namespace {

std::string U8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LyricsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(service.StartWithAllRoutes(), 0);
        const std::string host = "127.0.0.1:" + std::to_string(service.Port());
        setenv("LUMO_LYRICS_HOST", host.c_str(), 1);
        LyricsOn = 1;
        LyricsFontSize = 30;
        window.move(50, 600);
        LyricsHwnd = RegisterWindowHandle(&window);
        cacheFolder = std::filesystem::path(std::getenv("LUMO_PROGRAM_DIR")) / "lrc";
        std::filesystem::remove_all(cacheFolder);
    }

    // One whole lookup of the title on a lyrics worker, as the player runs it.
    void Lookup(const std::string& title)
    {
        BeginLyricsForSong(title);
        const ThreadHandle worker = StartThread(FetchLyrics);
        LyricsThread.Set(worker);
        ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }, 10000));
        PumpFor(50);
    }

    // The fake's 10 s tone as the playing stream, with its lyrics loaded from a cached file.
    void PlayWithCachedLyrics(const std::string& title, const std::string& lrc)
    {
        ASSERT_TRUE(Audio.Init());
        StreamHandle = Audio.CreateStream({}, {}, service.BaseUrl() + "/media/tone-10s.mp3");
        ASSERT_NE(StreamHandle.load(), 0u);
        std::filesystem::create_directories(cacheFolder);
        std::ofstream(cacheFolder / (title + ".lrc"), std::ios::binary) << lrc;
        Lookup(title);
        ASSERT_EQ(LyricsLoaded.load(), 1);
    }

    std::string ExpectedDuration() const
    {
        const AudioHandle stream = StreamHandle.load();
        return std::to_string((Audio.LengthMinutes(stream) * 60 + Audio.LengthSeconds(stream)) * 1000);
    }

    // Replaces a lyrics route with a scripted JSON answer.
    void Answer(const std::string& path, const std::string& json)
    {
        service.Route("GET", path,
                      [json](const FakeRequest&, FakeReply& reply) { reply.Content(json, "application/json"); });
    }

    FakeService service;
    LyricsLineWindow window;
    std::filesystem::path cacheFolder;
};

} // namespace

TEST_F(LyricsTest, LooksUpWithTheExactQueriesCachesAndShowsTheTitle)
{
    const std::string title = "晚风 1";
    Lookup(title);
    ASSERT_EQ(LyricsLoaded.load(), 1);

    const auto searches = service.RequestsTo("/search");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].target, "/search?ver=1&man=yes&client=pc&keyword=%E6%99%9A%E9%A3%8E%20%31&duration=" +
                                      ExpectedDuration() + "&hash=");
    const std::string id = FakeLyricsId(U8(u8"晚风 1"));
    const auto downloads = service.RequestsTo("/download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].target,
              "/download?ver=1&client=pc&id=" + id + "&accesskey=" + FakeLyricsAccessKey(id) + "&fmt=lrc&charset=utf8");

    // The cache holds the decoded text in GBK; the lines are parsed from it.
    const std::string expectedText = Utf8ToGbkText(FakeLyricsText(U8(u8"晚风 1")));
    EXPECT_EQ(ReadFile(cacheFolder / u8"晚风 1.lrc"), expectedText);
    const auto lines = CurrentLyricLines();
    ASSERT_EQ(lines.size(), 43u);
    EXPECT_EQ(lines[0], (LyricLine{0, ""}));
    EXPECT_EQ(lines[3], (LyricLine{1, title}));

    // The title line: 6 bytes at size 30, centred on the screen.
    ASSERT_TRUE(WaitUntil([&] { return window.width() == 120; }));
    EXPECT_EQ(window.height(), 35);
    EXPECT_EQ(window.x(), (QGuiApplication::primaryScreen()->geometry().width() - 120) / 2);
    EXPECT_EQ(window.y(), 600);

    // The next start of the same song reads the cache and sends nothing.
    service.ClearLog();
    Lookup(title);
    EXPECT_EQ(LyricsLoaded.load(), 1);
    EXPECT_EQ(service.CountRequests(), 0);
    EXPECT_EQ(CurrentLyricLines().size(), 43u);
}

// With the disk full the lyrics still show; no cache file, whole or cut, is left, so the
// next start of the song asks the service again.
TEST_F(LyricsTest, AFullDiskShowsTheLyricsAndCachesNothing)
{
    InjectReplaceFileFault({.failAfterBytes = 100});
    Lookup("晚风 1");
    ClearReplaceFileFault();
    EXPECT_EQ(LyricsLoaded.load(), 1);
    EXPECT_EQ(CurrentLyricLines().size(), 43u);
    EXPECT_TRUE(std::filesystem::is_empty(cacheFolder));

    service.ClearLog();
    Lookup("晚风 1");
    EXPECT_EQ(service.RequestsTo("/download").size(), 1u);
    EXPECT_EQ(ReadFile(cacheFolder / u8"晚风 1.lrc"), Utf8ToGbkText(FakeLyricsText(U8(u8"晚风 1"))));
}

TEST_F(LyricsTest, TheLongestNamesAreCachedAndAFolderInPlaceOfTheCacheFileCountsAsMissing)
{
    // 250 bytes of UTF-8: with ".lrc" one byte short of the longest name a folder allows.
    std::string title;
    for (int i = 0; i < 83; ++i)
        title += "萤";
    title += "1";
    Lookup(title);
    ASSERT_EQ(LyricsLoaded.load(), 1);
    const std::filesystem::path cached = LyricsCachePath(title);
    EXPECT_EQ(cached.filename().string().size(), 254u);
    EXPECT_EQ(ReadFile(cached), Utf8ToGbkText(FakeLyricsText(GbkToUtf8(title))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cacheFolder), {}), 1);

    const std::string other = "晚风 2";
    std::filesystem::create_directories(LyricsCachePath(other));
    Lookup(other);
    EXPECT_EQ(LyricsLoaded.load(), 1);
    EXPECT_EQ(service.CountRequests("/download"), 2);
}

TEST_F(LyricsTest, UnusableRepliesSaveAndShowNothing)
{
    const std::string goodSearch =
        R"({"status":200,"candidates":[{"song":"Song A","id":"1","accesskey":"K1"},{"song":"My Song","id":"2","accesskey":"K2"}]})";
    const std::string questionMarks = FakeBase64("[00:01.00]???????????????\r\n");
    struct Case
    {
        const char* name;
        std::string search;
        std::string download;
        int downloads;
    };
    const Case cases[] = {
        {"search status 500", R"({"status":500,"candidates":[{"song":"My Song","id":"2","accesskey":"K2"}]})", "", 0},
        {"search status as text", R"({"status":"2000","candidates":[]})", "", 0},
        {"search not JSON", "<html>busy</html>", "", 0},
        {"no candidate matches",
         R"({"status":200,"candidates":[{"song":"Other","id":"1","accesskey":"K"},{"song":"","id":"3","accesskey":"K"}]})",
         "", 0},
        {"download status 404", goodSearch, R"({"status":404,"content":"W10="})", 1},
        {"fifteen question marks", goodSearch, R"({"status":200,"content":")" + questionMarks + R"("})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.ClearLog();
        Answer("/search", c.search);
        Answer("/download", c.download);
        Lookup("My Song (Live)");
        EXPECT_EQ(LyricsLoaded.load(), 0);
        EXPECT_EQ(service.CountRequests("/download"), c.downloads);
        EXPECT_FALSE(std::filesystem::exists(cacheFolder / "My Song (Live).lrc"));
        // The line stays the empty one of the song start.
        EXPECT_EQ(window.size(), QSize(50, 55));
    }
    // The second candidate is chosen, and its own id and key are sent.
    const auto downloads = service.RequestsTo("/download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].target, "/download?ver=1&client=pc&id=2&accesskey=K2&fmt=lrc&charset=utf8");
}

// An empty text is lyrics without lines: cached, the title line alone, never asked for again.
TEST_F(LyricsTest, AnEmptyTextIsCachedAndShowsTheTitleLine)
{
    Answer("/search", R"({"status":200,"candidates":[{"song":"Quiet","id":"9","accesskey":"K"}]})");
    Answer("/download", R"({"status":200,"content":""})");
    Lookup("Quiet");
    EXPECT_EQ(LyricsLoaded.load(), 1);
    EXPECT_TRUE(CurrentLyricLines().empty());
    ASSERT_TRUE(std::filesystem::is_regular_file(cacheFolder / "Quiet.lrc"));
    EXPECT_EQ(std::filesystem::file_size(cacheFolder / "Quiet.lrc"), 0u);
    EXPECT_TRUE(WaitUntil([&] { return window.width() == LyricLineWidth(5, 30); })) << window.width();

    service.ClearLog();
    Lookup("Quiet");
    EXPECT_EQ(LyricsLoaded.load(), 1);
    EXPECT_EQ(service.CountRequests(), 0);
}

// A text larger than any song's lyrics is shown, but only one up to the cap is kept.
TEST_F(LyricsTest, ATextFarLargerThanAnyLyricIsShownButNotCached)
{
    Answer("/search", R"({"status":200,"candidates":[{"song":"Long","id":"9","accesskey":"K"}]})");
    for (const std::size_t size : {MostCachedLyricBytes, MostCachedLyricBytes + 1}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(cacheFolder);
        const std::string text = "[00:01.00]" + std::string(size - 12, 'a') + "\r\n";
        Answer("/download", R"({"status":200,"content":")" + FakeBase64(text) + R"("})");
        Lookup("Long");
        EXPECT_EQ(LyricsLoaded.load(), 1);
        EXPECT_EQ(CurrentLyricLines(), (std::vector<LyricLine>{{1, std::string(size - 12, 'a')}}));
        EXPECT_EQ(std::filesystem::exists(cacheFolder / "Long.lrc"), size == MostCachedLyricBytes);
    }
}

TEST_F(LyricsTest, CandidateTextsCannotReshapeTheDownloadQuery)
{
    Answer("/search", R"({"status":200,"candidates":[{"song":"Tide","id":"7&fmt=txt","accesskey":"a b"}]})");
    Answer("/download", R"({"status":200,"content":")" + FakeBase64("[00:02.00]x\r\n") + R"("})");
    Lookup("Tide");
    EXPECT_EQ(LyricsLoaded.load(), 1);
    const auto downloads = service.RequestsTo("/download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].target, "/download?ver=1&client=pc&id=7%26fmt%3Dtxt&accesskey=a%20b&fmt=lrc&charset=utf8");
}

TEST_F(LyricsTest, EmptyTitleHasNoCacheAndFindsNothing)
{
    std::filesystem::create_directories(cacheFolder);
    std::ofstream(cacheFolder / ".lrc") << "[00:01.00]stale";
    Lookup("");
    EXPECT_EQ(LyricsLoaded.load(), 0);
    EXPECT_EQ(service.CountRequests("/search"), 1);
    EXPECT_EQ(service.CountRequests("/download"), 0);
}

TEST_F(LyricsTest, ALookupStoppedBySongChangeLeavesNoTrace)
{
    service.SetFailure("/search", FakeFailure::Slow, 800);
    BeginLyricsForSong("晚风 2");
    const ThreadHandle worker = StartThread(FetchLyrics);
    LyricsThread.Set(worker);
    ASSERT_TRUE(service.WaitForRequests("/search", 1, 5000));
    BeginLyricsForSong("星河 3");
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }, 10000));
    EXPECT_EQ(LyricsLoaded.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(cacheFolder));
    EXPECT_TRUE(CurrentLyricLines().empty());
}

// A song change, or the stop of the lookup's worker, ends the song's parse: it gives nothing.
TEST_F(LyricsTest, ASongChangeEndsTheParseOfTheSongBefore)
{
    const std::string text(4 * LrcProbeBytes, ']');
    BeginLyricsForSong("One");
    const unsigned long long one = LyricsSongSerial();
    EXPECT_TRUE(ParseSongLyrics(text, one));
    BeginLyricsForSong("Other");
    EXPECT_FALSE(ParseSongLyrics(text, one));
    EXPECT_TRUE(ParseSongLyrics(text, LyricsSongSerial()));

    std::atomic<bool> stopped{false};
    std::atomic<int> parsed{-1};
    const ThreadHandle worker = StartThread([&] {
        while (!stopped)
            std::this_thread::yield();
        parsed = ParseSongLyrics(text, LyricsSongSerial()) ? 1 : 0;
    });
    KillThread(worker);
    stopped = true;
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }));
    EXPECT_EQ(parsed.load(), 0);
}

// Two titles whose file names would be one (cut to the longest name, or less a control
// character) each keep their own lyrics.
TEST_F(LyricsTest, TitlesSharingACutNameKeepTheirOwnLyrics)
{
    std::string common;
    for (int i = 0; i < 90; ++i)
        common += "萤";
    const std::pair<std::string, std::string> pairs[] = {{common + " 1", common + " 2"}, {"Tide\x01 1", "Tide 1"}};
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(second);
        Lookup(first);
        Lookup(second);
        ASSERT_EQ(LyricsLoaded.load(), 1);
        const auto lines = CurrentLyricLines();
        ASSERT_EQ(lines.size(), 43u);
        EXPECT_EQ(lines[3].text, second);
    }
    EXPECT_EQ(service.CountRequests("/download"), 4);
}

TEST(LyricsNames, SongNameAndCachePath)
{
    EXPECT_EQ(LyricsSongName("a\\b/c:d*e?f\"g<h>i|j"), "abcdefghij");
    EXPECT_EQ(LyricsCachePath(""), "");
    EXPECT_EQ(std::filesystem::path(LyricsCachePath("Tide 1")).filename(), "Tide 1.lrc");
    // A name less its control characters, or cut, ends in 16 digits of the whole name's digest.
    const std::string cleaned = std::filesystem::path(LyricsCachePath("x\x01y\x1F"
                                                                      "z"))
                                    .filename()
                                    .string();
    EXPECT_TRUE(cleaned.starts_with("xyz~")) << cleaned;
    EXPECT_EQ(cleaned.size(), 3u + 17 + 4);
    // A long name is cut to 255 bytes of UTF-8 without splitting a character.
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "萤";
    const std::string file = std::filesystem::path(LyricsCachePath(longName)).filename().string();
    EXPECT_EQ(file.size(), 78u * 3 + 17 + 4);
    EXPECT_EQ(file.substr(0, 78 * 3 + 1), GbkToUtf8(longName).substr(0, 78 * 3) + "~");
    EXPECT_TRUE(file.ends_with(".lrc"));
}

TEST_F(LyricsTest, TicksAndSeeksDrawTheLineOfThePlayingSecond)
{
    PlayWithCachedLyrics("Tick", "[00:00.00]ab\n[00:01.00]abcd\n[00:02.00]abcdef\n");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(service.CountRequests("/search"), 0);
    const std::string expected =
        std::to_string((Audio.LengthMinutes(StreamHandle) * 60 + Audio.LengthSeconds(StreamHandle)) * 1000);
    EXPECT_EQ(expected, "10000");

    // Width of a line of L bytes at size 30: 30 * (L / 2 + 1).
    auto drawn = [&](int width) { return WaitUntil([&] { return window.width() == width; }, 3000); };
    // At second 0 the first line; a second tick in the same second draws nothing.
    UpdateLyricLine();
    EXPECT_TRUE(drawn(60));
    Audio.SetPosition(StreamHandle, Audio.GetLength(StreamHandle) / 10 * 1 + 4000);
    UpdateLyricLine();
    EXPECT_TRUE(drawn(90));
    // A seek past the last line's start shows the last line; back before line 2 shows line 1.
    Audio.SetPosition(StreamHandle, Audio.GetLength(StreamHandle) / 10 * 5);
    ResyncLyricLine();
    EXPECT_TRUE(drawn(120));
    Audio.SetPosition(StreamHandle, 0);
    ResyncLyricLine();
    EXPECT_TRUE(drawn(60));

    // Lyrics off: a line worker draws nothing.
    LyricsOn = 0;
    Audio.SetPosition(StreamHandle, Audio.GetLength(StreamHandle) / 10 * 2 + 4000);
    UpdateLyricLine();
    PumpFor(100);
    EXPECT_EQ(window.width(), 60);
    Audio.Free();
}

// The player's tick looks for the line of its second twice a second, a whole song long: on one
// worker kept for it, not on a thread per tick.
TEST_F(LyricsTest, EveryTickLooksForItsLineOnTheSameWorker)
{
    PlayWithCachedLyrics("Ticks", "[00:00.00]ab\n[00:01.00]abcd\n");
    if (HasFatalFailure())
        return;
    UpdateProgress(); // the line worker, once
    EXPECT_TRUE(WaitUntil([&] { return window.width() == 60; }, 3000));
    // Only the threads the ticks' own thread starts: the stream's transfer and the fake service
    // inside start theirs on threads of their own, as many as a busy machine makes them.
    const int before = ThreadsStartedHere();
    for (int tick = 0; tick < 20; ++tick) {
        UpdateProgress();
        PumpFor(5);
    }
    EXPECT_EQ(ThreadsStartedHere() - before, 0);
    Audio.SetPosition(StreamHandle, Audio.GetLength(StreamHandle) / 10 * 1 + 4000);
    UpdateProgress();
    EXPECT_TRUE(WaitUntil([&] { return window.width() == 90; }, 3000));
    Audio.Free();
}

// A new song whose first line starts at the same second as the last line drawn: its line is
// drawn at that second too (the second last drawn belongs to the song before).
TEST_F(LyricsTest, ANewSongDrawsItsFirstLineAtTheSecondTheOldOneLastDrew)
{
    ASSERT_TRUE(Audio.Init());
    StreamHandle = Audio.CreateStream({}, {}, service.BaseUrl() + "/media/tone-10s.mp3");
    ASSERT_NE(StreamHandle.load(), 0u);
    std::filesystem::create_directories(cacheFolder);
    std::ofstream(cacheFolder / "One.lrc", std::ios::binary) << "[00:00.00]ab\n";
    std::ofstream(cacheFolder / "Other.lrc", std::ios::binary) << "[00:00.00]abcdef\n";
    auto drawn = [&](int width) { return WaitUntil([&] { return window.width() == width; }, 3000); };
    Lookup("One");
    UpdateLyricLine();
    ASSERT_TRUE(drawn(60));
    Lookup("Other");
    ASSERT_TRUE(drawn(105)); // the title, 5 bytes
    UpdateLyricLine();
    EXPECT_TRUE(drawn(120));
    Audio.Free();
}

// A line worker that looked its line up before the song changed draws nothing afterwards.
TEST_F(LyricsTest, ALineOfTheSongBeforeIsNeverDrawn)
{
    BeginLyricsForSong("One");
    const unsigned long long before = LyricsSongSerial();
    BeginLyricsForSong("Other");
    ASSERT_TRUE(WaitUntil([&] { return window.width() == 50; })); // the empty line of a song start
    const int width = window.width();
    const ThreadHandle late = StartThread([before] { ShowLyricLine("abcdefghijkl", before); });
    ASSERT_TRUE(WaitUntil([&] { return late->Ended(); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.width(), width);
    const ThreadHandle current = StartThread([] { ShowLyricLine("abcdefghijkl", LyricsSongSerial()); });
    EXPECT_TRUE(WaitUntil([&] { return current->Ended() && window.width() == 210; }));
}

// A line (or title) of 4,000,000 bytes is drawn cut to 200, a picture of a few megabytes
// instead of one as wide as the text.
TEST_F(LyricsTest, AHugeLineIsCutToWhatAScreenShows)
{
    BeginLyricsForSong("One");
    std::string text;
    for (int i = 0; i < 2000000; ++i)
        text += "\xD3\xA9"; // 萤
    const long growth = PeakGrowthMb([&] {
        ShowLyricLine(text, LyricsSongSerial());
        EXPECT_TRUE(WaitUntil([&] { return window.width() == LyricLineWidth(200, 30); })) << window.width();
    });
    EXPECT_LT(growth, UnderAddressSanitizer ? 64 : 24) << "MB";
}

// A cache write that fails half-way (the disk full) leaves the file as it was and no part
// file: the text goes to a temporary file that replaces the cache file only once complete.
TEST_F(LyricsTest, AFailedCacheWriteKeepsTheOldFile)
{
    std::filesystem::create_directories(cacheFolder);
    std::ofstream(cacheFolder / "Full.lrc", std::ios::binary) << "[00:00.00]old\n";
    const std::string text = "[00:00.00]" + std::string(5000, 'n') + "\n";
    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveLyricsFile("Full", text);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadFile(cacheFolder / "Full.lrc"), "[00:00.00]old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cacheFolder), {}), 1);
    SaveLyricsFile("Full", text);
    EXPECT_EQ(ReadFile(cacheFolder / "Full.lrc"), text);
}
