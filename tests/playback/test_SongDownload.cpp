#include "playback/SongDownload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/Encodings.h"
#include "common/HttpRequest.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/Id3Tag.h"
#include "playback/PlayState.h"
#include "playback/Player.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "shell/TimerNames.h"
#include "tests/support/BoxOpenMeanwhile.h"
#include "tests/support/DownloadClick.h"
#include "tests/support/DownloadFixture.h"
#include "tests/support/IndependentTagReader.h"
#include "tests/support/InputBoxAnswer.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeMedia.h"

namespace fs = std::filesystem;

namespace {

// An empty version 2.3 tag (10 bytes of padding) in front of the fake's tone.
std::string TaggedTone()
{
    return std::string("ID3\x03\x00\x00\x00\x00\x00\x0a", 10) + std::string(10, '\0') +
           ReadMediaFile(FakeMediaFile::Tone10s);
}

struct SongDownload : DownloadFixture<>
{
    void SetUp() override
    {
        DownloadFixture::SetUp();
        host.fake.Route("GET", "/dl/tagged.mp3", [](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, TaggedTone(), "audio/mpeg");
        });
        CurrentSong.uploader.Set("小明");
        CurrentSong.pageUrl.Set("http://music.example/sound/4242");
    }

    static bool PollEnded() { return DownloadPollEnded(); }

    std::string Url(const std::string& pathAndQuery) const { return host.fake.BaseUrl() + pathAndQuery; }

    // Clicks and waits until the download has been handled, the tag written.
    void Download(const std::string& title, const std::string& url, int timeoutMs = 10000)
    {
        ClickDownload(title, url);
        ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000));
        ASSERT_TRUE(WaitUntil(PollEnded, timeoutMs));
    }

    // The saved song, read by another tag reader: the click's song, its cover, the audio after the tag.
    void ExpectTaggedSong(const fs::path& file, const std::string& audio)
    {
        const nlohmann::json tag = ReadTagIndependently(file);
        ASSERT_TRUE(tag.is_object());
        const nlohmann::json& frames = tag["frames"];
        EXPECT_EQ(frames["TIT2"]["text"], nlohmann::json::array({GbkToUtf8("晴天")}));
        EXPECT_EQ(frames["TPE1"]["text"], nlohmann::json::array({GbkToUtf8("小明")}));
        EXPECT_EQ(frames["COMM"]["lang"], "chi");
        EXPECT_EQ(frames["COMM"]["text"], nlohmann::json::array({GbkToUtf8("LUMO 歌曲id:4242")}));
        EXPECT_EQ(frames["WXXX"]["url"], "http://music.example/sound/4242");
        EXPECT_EQ(frames["APIC"]["mime"], "image/jpeg");
        EXPECT_EQ(
            QByteArray::fromBase64(QByteArray::fromStdString(frames["APIC"]["data"].get<std::string>())).toStdString(),
            ReadMediaFile(FakeMediaFile::CoverJpg));
        EXPECT_EQ(ReadFileBytes(file).substr(tag["size"].get<size_t>()), audio) << "the audio after the tag changed";
    }
};

} // namespace

TEST_F(SongDownload, SavesTheWholeFileWithTheSongsTagAndPlaysTheSound)
{
    DownloadSoundOn = 1;
    ClickDownload("晴天", host.fake.BaseUrl() + "/dl/tagged.mp3");
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000));
    ASSERT_TRUE(WaitUntil(PollEnded, 10000));
    EXPECT_FALSE(DownloadButton.Disable());

    const fs::path file = MusicFolder() / DownloadFileName("晴天");
    ASSERT_EQ(MusicFiles(), std::vector<fs::path>{file});
    Id3Tag tag;
    ASSERT_TRUE(ReadId3Tag(file, tag));
    EXPECT_EQ(tag.title, "晴天");
    EXPECT_EQ(tag.artist, "小明");
    EXPECT_EQ(tag.url, "http://music.example/sound/4242");
    EXPECT_EQ(tag.comment, "LUMO 歌曲id:4242");
    EXPECT_EQ(tag.picture, ReadMediaFile(FakeMediaFile::CoverJpg));
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    const std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), tone.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tone.size()), tone) << "the audio after the tag changed";

    // A second click on the same title only says so.
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    const int requests = host.fake.CountRequests("/dl/tagged.mp3");
    ClickDownload("晴天", host.fake.BaseUrl() + "/dl/tagged.mp3");
    ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 1; }, 5000));
    EXPECT_EQ(answer.Text(), QStringLiteral("歌曲已经存在!"));
    PumpFor(300);
    EXPECT_EQ(host.fake.CountRequests("/dl/tagged.mp3"), requests);
    EXPECT_FALSE(WindowTimerRunning(MainHwnd, DownloadTimer));
}

TEST_F(SongDownload, AFailedTransferLeavesNothingAndTellsTheListener)
{
    const struct
    {
        const char* name;
        FakeFailure failure;
        long afterBytes;
        int requests;
    } cases[] = {
        {"cut short every time: two retries", FakeFailure::Drop, 20000, 3},
        {"not found: no retry", FakeFailure::NotFound, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.fake.ClearFailures();
        host.fake.SetFailure("/dl/tagged.mp3", c.failure, 0, c.afterBytes);
        MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
        ClickDownload("晴天", host.fake.BaseUrl() + "/dl/tagged.mp3");
        ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 1; }, 40000));
        EXPECT_EQ(answer.Text(), QStringLiteral("下载失败!"));
        EXPECT_EQ(host.fake.CountRequests("/dl/tagged.mp3"), c.requests);
        host.fake.ClearLog();
        EXPECT_TRUE(PollEnded());
        EXPECT_FALSE(DownloadButton.Disable());
        EXPECT_TRUE(MusicFiles().empty());
    }
}

TEST_F(SongDownload, AHostileTitleStaysInTheMusicFolder)
{
    const std::string title = "../..\\/etc/\x01passwd:*?\"<>|" + std::string(200, 'x') + std::string(60, '\xC7');
    // ("\xC7\xE7" pairs would be 晴; a lone byte run shows malformed input is dropped, not kept.)
    ClickDownload(title, host.fake.BaseUrl() + "/dl/tagged.mp3");
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000))
        << "the download did not start";
    ASSERT_TRUE(WaitUntil(PollEnded, 10000)) << "the download did not end with \"下载\" back";
    const std::vector<fs::path> files = MusicFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), MusicFolder());
    EXPECT_LE(files[0].filename().string().size(), 255u);
    EXPECT_EQ(files[0].filename().string().rfind("etcpasswd", 0), 0u) << files[0];
}

// A body's end is known from its length or from its last chunk; a body that only ends with its
// connection cannot be told from a cut one. Every saved song carries the tag, also when its
// source had none.
TEST_F(SongDownload, BodiesWithAndWithoutALengthAndSourcesWithoutATag)
{
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    const struct
    {
        const char* url;
        bool saved;
    } cases[] = {
        {"/dl/plain.mp3", true},
        {"/dl/plain.mp3?framing=chunked", true},
        {"/dl/plain.mp3?framing=close", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::error_code error;
        fs::remove_all(MusicFolder(), error);
        MessageBoxAnswer failed(QStringLiteral("提示"), QStringLiteral("确认"));
        Download("晴天", Url(c.url));
        const fs::path file = MusicFolder() / DownloadFileName("晴天");
        if (!c.saved) {
            EXPECT_TRUE(WaitUntil([&] { return failed.Answered() == 1; }, 5000));
            EXPECT_EQ(failed.Text(), QStringLiteral("下载失败!"));
            EXPECT_TRUE(MusicFiles().empty());
            continue;
        }
        ASSERT_EQ(MusicFiles(), std::vector<fs::path>{file});
        ExpectTaggedSong(file, tone);
    }
}

// The program folder is a file-system path like any other, also one that GBK cannot spell:
// the songs saved there are tagged as well.
TEST_F(SongDownload, AProgramFolderOutsideGbkKeepsTaggedSongs)
{
    const std::string sandbox = std::getenv("LUMO_PROGRAM_DIR");
    struct Restore
    {
        std::string folder;
        ~Restore() { setenv("LUMO_PROGRAM_DIR", folder.c_str(), 1); }
    } restore{sandbox};
    setenv("LUMO_PROGRAM_DIR", (sandbox + "/" + reinterpret_cast<const char*>(u8"프로그램")).c_str(), 1);
    Download("晴天", Url("/dl/plain.mp3"));
    const fs::path file = MusicFolder() / DownloadFileName("晴天");
    ASSERT_EQ(MusicFiles(), std::vector<fs::path>{file});
    ExpectTaggedSong(file, ReadMediaFile(FakeMediaFile::Tone10s));
}

// A finished file is kept unless it is plainly no audio: an MP3 after a few junk bytes is
// tagged, a FLAC or M4A file kept as it came; markup, JSON, pictures and text are refused.
TEST_F(SongDownload, WhatAFinishedFileMustBeginWith)
{
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    const std::string zeros(3000, '\0');
    enum Kept { Refused, Tagged, AsItCame };
    const struct
    {
        const char* name;
        std::string body;
        Kept kept;
    } cases[] = {
        {"an MP3 after junk", std::string("\0\x01junk", 6) + tone, Tagged},
        {"FLAC", "fLaC" + zeros, AsItCame},
        {"M4A",
         std::string("\0\0\0\x20"
                     "ftypM4A ",
                     12) +
             zeros,
         AsItCame},
        {"a JPEG picture", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + zeros, Refused},
        {"markup after a byte-order mark", "\xEF\xBB\xBF\n <html><body>\xFF\xFE</body></html>", Refused},
        {"plain text", "Service Unavailable" + std::string(3000, '.'), Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        fs::remove_all(MusicFolder(), error);
        host.fake.Route("GET", "/dl/form.mp3", [body = c.body](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, body, "audio/mpeg");
        });
        MessageBoxAnswer failed(QStringLiteral("提示"), QStringLiteral("确认"));
        Download("晴天", Url("/dl/form.mp3"));
        const fs::path file = MusicFolder() / DownloadFileName("晴天");
        if (c.kept == Refused) {
            EXPECT_TRUE(WaitUntil([&] { return failed.Answered() == 1; }, 5000));
            EXPECT_TRUE(MusicFiles().empty());
            continue;
        }
        ASSERT_EQ(MusicFiles(), std::vector<fs::path>{file});
        if (c.kept == Tagged)
            ExpectTaggedSong(file, c.body);
        else
            EXPECT_TRUE(ReadFileBytes(file) == c.body) << "a file of another form changed";
    }
}

// A cut or stalled transfer is tried again after 5 s: continued from where it stopped when the
// server takes ranges, else started over.
TEST_F(SongDownload, ACutOrStalledTransferIsTriedAgain)
{
    const struct
    {
        const char* name;
        const char* url;
        FakeFailure failure;
        int ms;
        const char* range; // of the second request
    } cases[] = {
        {"dropped, resumed", "/dl/plain.mp3", FakeFailure::Drop, 0, "bytes=20000-"},
        {"dropped, no ranges: started over", "/dl/plain.mp3?ranges=0", FakeFailure::Drop, 0, ""},
        {"stalled for 6 s, resumed", "/dl/plain.mp3", FakeFailure::Stall, 6000, "bytes=20000-"},
    };
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        fs::remove_all(MusicFolder(), error);
        host.fake.ClearLog();
        host.fake.SetFailure("/dl/plain.mp3", c.failure, c.ms, 20000, 1);
        Download("晴天", Url(c.url), 30000);
        const std::vector<FakeRequest> requests = host.fake.RequestsTo("/dl/plain.mp3");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].HasHeader("Range"));
        EXPECT_EQ(requests[1].Header("Range"), c.range);
        const fs::path file = MusicFolder() / DownloadFileName("晴天");
        ASSERT_EQ(MusicFiles(), std::vector<fs::path>{file});
        ExpectTaggedSong(file, tone);
    }
}

// The tag is the song of the click, whatever plays when the transfer ends; while it runs, the
// status shows its bytes and speed, and a second click starts nothing.
TEST_F(SongDownload, TheTagIsTheSongOfTheClick)
{
    ClickDownload("晴天", Url("/dl/plain.mp3?throttle=40000"));
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000));
    CurrentSong.id.Set("99");
    CurrentSong.title.Set("雨天");
    CurrentSong.uploader.Set("别人");
    CurrentSong.pageUrl.Set("http://music.example/sound/99");
    CurrentSong.coverUrl.Set(host.MediaUrl(FakeMediaFile::CoverPng));
    const auto length = static_cast<long long>(ReadMediaFile(FakeMediaFile::Tone10s).size());
    ASSERT_TRUE(WaitUntil(
        [&] {
            const DownloadStatus s = Downloader.GetStatus();
            return s.state == 2 && s.total == length && s.done > 0 && s.speed > 0;
        },
        5000));
    EXPECT_TRUE(Downloader.Running());
    ClickDownload("雨天", Url("/dl/plain.mp3"));
    ASSERT_TRUE(WaitUntil(PollEnded, 20000));
    EXPECT_EQ(host.fake.CountRequests("/dl/plain.mp3"), 1);
    ASSERT_EQ(MusicFiles(), std::vector<fs::path>{MusicFolder() / DownloadFileName("晴天")});
    ExpectTaggedSong(MusicFiles()[0], ReadMediaFile(FakeMediaFile::Tone10s));
}

// A click just after a song change tags the song that plays, never the one before: with its
// details when they come (they are waited for), else with what the player bar knows of it.
TEST_F(SongDownload, AClickJustAfterASongChangeTagsTheSongThatPlays)
{
    // The record still holds 4242, the song before.
    const FakeSong& song = FakeCatalogue::Shared().Songs().at(3);
    const std::string id = std::to_string(song.id);
    const std::string page = "http://127.0.0.1:" + std::to_string(host.fake.Port()) + "/sound/" + id;
    const auto comment = [](const std::string& songId) {
        return nlohmann::json::array({GbkToUtf8("LUMO 歌曲id:") + songId});
    };

    // Its details come 800 ms after the click.
    host.fake.SetFailure("/lumo.php", FakeFailure::Slow, 800);
    CurrentSoundId.Set(id);
    TitleLabel.Text("星河 2");
    const unsigned generation = PlayGeneration.load();
    StartThread([generation] { LoadSongDetailsOf(generation); });
    Download("星河 2", Url("/dl/plain.mp3"));
    ASSERT_EQ(CurrentSong.id.Get(), id);
    nlohmann::json tag = ReadTagIndependently(MusicFolder() / DownloadFileName("星河 2"));
    ASSERT_TRUE(tag.is_object());
    EXPECT_EQ(tag["frames"]["TIT2"]["text"], nlohmann::json::array({GbkToUtf8("星河 2")}));
    EXPECT_EQ(tag["frames"]["TPE1"]["text"], nlohmann::json::array({FakeCatalogue::Shared().User(song.userId)->name}));
    EXPECT_EQ(tag["frames"]["COMM"]["text"], comment(id));
    EXPECT_EQ(tag["frames"]["WXXX"]["url"], page);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(tag["frames"]["APIC"]["data"].get<std::string>()))
                  .toStdString(),
              HttpRequest(CurrentSong.coverUrl.Get()));

    // The next song's details never come (another song starts first): the tag holds its title,
    // id and page, and no uploader or cover of another song.
    host.fake.ClearLog();
    CurrentSoundId.Set("230002");
    ClickDownload("夜曲 3", Url("/dl/plain.mp3"));
    // The transfer begins before the wait for the details.
    EXPECT_TRUE(host.fake.WaitForRequests("/dl/plain.mp3", 1, 5000));
    CurrentSoundId.Set("230003");
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000));
    ASSERT_TRUE(WaitUntil(PollEnded, 10000));
    tag = ReadTagIndependently(MusicFolder() / DownloadFileName("夜曲 3"));
    ASSERT_TRUE(tag.is_object());
    EXPECT_EQ(tag["frames"]["TIT2"]["text"], nlohmann::json::array({GbkToUtf8("夜曲 3")}));
    EXPECT_EQ(tag["frames"]["COMM"]["text"], comment("230002"));
    EXPECT_EQ(tag["frames"]["WXXX"]["url"], "http://127.0.0.1:" + std::to_string(host.fake.Port()) + "/sound/230002");
    EXPECT_FALSE(tag["frames"].contains("TPE1"));
    EXPECT_FALSE(tag["frames"].contains("APIC"));
}

// While the transfer runs the button shows "%" and then the whole per cent done, cut, not
// rounded: a transfer held at 37.9 per cent shows %37.
TEST_F(SongDownload, TheButtonShowsTheWholePerCentDone)
{
    const auto total = static_cast<long>(ReadMediaFile(FakeMediaFile::Tone10s).size());
    const long held = total * 379 / 1000;
    ASSERT_EQ(held * 100 / total, 37);
    ASSERT_GE(held * 1000 / total % 10, 5) << "the share must round up, or rounding would pass";
    // Held for less than the downloader's stall time-out: the transfer then goes on.
    host.fake.SetFailure("/dl/plain.mp3", FakeFailure::Stall, 3000, held, 1);
    ClickDownload("晴天", Url("/dl/plain.mp3"));
    EXPECT_TRUE(WaitUntil([] { return DownloadButton.Text() == "%37"; }, 8000)) << DownloadButton.Text();
    ASSERT_TRUE(WaitUntil(PollEnded, 20000));
    EXPECT_EQ(MusicFiles(), std::vector<fs::path>{MusicFolder() / DownloadFileName("晴天")});
}

// The download button takes every click it looks ready for. A download slowed by a stall and a
// song started meanwhile: the button stays disabled with that download's percentage and names
// its song, and takes clicks again once it is done. During the finished sound it is ready: a
// click there on the same song says the file exists, one on a new song downloads that one.
TEST_F(SongDownload, TheButtonIsReadyExactlyWhenAClickDownloads)
{
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    const auto total = static_cast<long>(tone.size());
    host.fake.SetFailure("/dl/plain.mp3", FakeFailure::Stall, 3000, total * 379 / 1000, 1);
    auto click = [] {
        SendMouseTo(DownloadButton, QEvent::MouseButtonPress, {5, 5});
        SendMouseTo(DownloadButton, QEvent::MouseButtonRelease, {5, 5});
    };
    ClickDownload("晴天", Url("/dl/plain.mp3"));
    ASSERT_TRUE(WaitUntil([] { return DownloadButton.Text() == "%37"; }, 8000)) << DownloadButton.Text();
    // Another song starts while the transfer is held.
    TitleLabel.Text("夜曲");
    CurrentSourceUrl.Set(Url("/dl/tagged.mp3"));
    StartThread(PlayCurrentSong);
    ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
    EXPECT_TRUE(DownloadButton.Disable()) << "a song start made the button look ready";
    EXPECT_EQ(DownloadButton.Text(), "%37");
    EXPECT_EQ(DownloadButton.Tips(), "正在下载: 晴天");
    ASSERT_TRUE(WaitUntil(PollEnded, 20000));
    EXPECT_FALSE(DownloadButton.Disable());
    EXPECT_EQ(DownloadButton.Tips(), "");
    Audio.FreeStream(StreamHandle);
    StreamHandle = 0;

    // Clicks while the finished sound plays (the music muted): first on the same song, then on
    // the next one.
    DownloadSoundOn = 1;
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    int clicks = 0;
    QTimer duringTheSound;
    QObject::connect(&duringTheSound, &QTimer::timeout, [&] {
        if (!WindowTimerRunning(MainHwnd, DownloadTimer) || DownloadButton.Disable() || DownloadTagBeingWritten())
            return;
        if (clicks == 0) {
            ++clicks;
            click(); // 夜曲 again
        } else if (clicks == 1 && answer.Answered() == 1) {
            // The next song's transfer is held past the end of the sound.
            ++clicks;
            host.fake.SetFailure("/dl/plain.mp3", FakeFailure::Stall, 2500, total / 2, 1);
            TitleLabel.Text("星河");
            CurrentSourceUrl.Set(Url("/dl/plain.mp3"));
            click();
        }
    });
    ClickDownload("夜曲", Url("/dl/tagged.mp3"));
    ASSERT_TRUE(WaitUntil([] { return DownloadButton.Disable(); }, 5000));
    duringTheSound.start(10);
    ASSERT_TRUE(WaitUntil([&] { return clicks == 2; }, 20000)) << "the button was never ready during the sound";
    duringTheSound.stop();
    EXPECT_EQ(answer.Text(), QStringLiteral("歌曲已经存在!"));
    ASSERT_TRUE(WaitUntil(PollEnded, 20000)) << "the download begun during the sound was not seen to its end";
    Id3Tag tag;
    ASSERT_TRUE(ReadId3Tag(MusicFolder() / DownloadFileName("星河"), tag));
    EXPECT_EQ(tag.comment, "LUMO 歌曲id:4242");
    EXPECT_EQ(MusicFiles().size(), 3u);
}

// With the finished sound on, the music is silent while the sound plays and comes back at the
// volume bar's level; with it off, the music is never muted.
TEST_F(SongDownload, TheFinishedSoundMutesTheMusicMeanwhile)
{
    const std::string music = ReadMediaFile(FakeMediaFile::Tone10s);
    for (const int soundOn : {1, 0}) {
        SCOPED_TRACE(soundOn);
        std::error_code error;
        fs::remove_all(MusicFolder(), error);
        DownloadSoundOn = soundOn;
        VolumeBar.Pos(60);
        StreamHandle = Audio.CreateStream({}, music);
        ASSERT_NE(StreamHandle.load(), 0u);
        Audio.SetVolume(StreamHandle, 0.6f);
        Audio.Play(StreamHandle);

        // The muted stretch as another thread sees it, whatever loop the UI thread runs meanwhile.
        std::atomic<bool> watching{true};
        std::atomic<long long> mutedMs{0};
        std::thread watch([&] {
            std::optional<std::chrono::steady_clock::time_point> first;
            std::chrono::steady_clock::time_point last;
            for (int i = 0; watching && i < 3000; ++i) {
                float volume = 1;
                AudioLibrary::ChannelGetAttribute(StreamHandle, AudioLibrary::AttribVolume, volume);
                if (volume == 0) {
                    last = std::chrono::steady_clock::now();
                    if (!first)
                        first = last;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (first)
                mutedMs = std::chrono::duration_cast<std::chrono::milliseconds>(last - *first).count() + 1;
        });
        Download("晴天", Url("/dl/plain.mp3"));
        watching = false;
        watch.join();
        float volume = 0;
        ASSERT_TRUE(AudioLibrary::ChannelGetAttribute(StreamHandle, AudioLibrary::AttribVolume, volume));
        EXPECT_FLOAT_EQ(volume, 0.6f);
        if (soundOn == 1)
            EXPECT_GE(mutedMs.load(), 1000) << "the music was not silent through the sound";
        else
            EXPECT_EQ(mutedMs.load(), 0);
        Audio.FreeStream(StreamHandle);
        StreamHandle = 0;
    }
}

// A box opened while the finished sound plays has a loop of its own: the music comes back and
// the poll ends while the box is still open.
TEST_F(SongDownload, ABoxOpenedDuringTheFinishedSoundDoesNotKeepTheMusicMuted)
{
    DownloadSoundOn = 1;
    VolumeBar.Pos(60);
    StreamHandle = Audio.CreateStream({}, ReadMediaFile(FakeMediaFile::Tone10s));
    ASSERT_NE(StreamHandle.load(), 0u);
    Audio.SetVolume(StreamHandle, 0.6f);
    Audio.Play(StreamHandle);
    auto volume = [] {
        float value = -1;
        AudioLibrary::ChannelGetAttribute(StreamHandle, AudioLibrary::AttribVolume, value);
        return value;
    };
    // The box opens once the music is muted, from a timer of its own: it also fires inside a
    // wait that pumps events.
    std::optional<bool> backWhileOpen;
    QTimer muted;
    QObject::connect(&muted, &QTimer::timeout, [&] {
        if (volume() != 0)
            return;
        muted.stop();
        backWhileOpen =
            HappensWhileABoxIsOpen([] {}, [&] { return std::abs(volume() - 0.6f) < 1e-4f && PollEnded(); }, 0);
    });
    muted.start(10);
    ClickDownload("晴天", Url("/dl/plain.mp3"));
    ASSERT_TRUE(WaitUntil([&] { return backWhileOpen.has_value(); }, 20000)) << "the music was never muted";
    EXPECT_TRUE(*backWhileOpen) << "the music stayed muted until the box closed";
    EXPECT_TRUE(WaitUntil(PollEnded, 5000));
    Audio.FreeStream(StreamHandle);
    StreamHandle = 0;
}

// A target taken already: the downloader numbers the name, or asks the listener when told to.
TEST_F(SongDownload, ATakenNameIsNumberedOrAskedFor)
{
    const struct
    {
        const char* name;
        bool ask;
        std::optional<QString> answer;
        int state;
        std::string file;
    } cases[] = {
        {"numbered", false, std::nullopt, 3, GbkToUtf8("晴天(2).mp3")},
        {"named by the listener", true, QStringLiteral("别名/x"), 3, GbkToUtf8("别名x.mp3")},
        {"named with its extension", true, QStringLiteral("别名.MP3"), 3, GbkToUtf8("别名.mp3")},
        {"cancelled", true, std::nullopt, 4, ""},
    };
    std::error_code error;
    fs::create_directories(MusicFolder(), error);
    const fs::path taken = MusicFolder() / DownloadFileName("晴天");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : MusicFiles())
            fs::remove(file, error);
        std::ofstream(taken) << "mine";
        InputBoxAnswer box(QStringLiteral("新文件重名"), c.answer);
        Downloader.Start(Url("/dl/plain.mp3"), taken, c.ask);
        ASSERT_TRUE(WaitUntil([] { return Downloader.GetStatus().state >= 3; }, 10000));
        const DownloadStatus status = Downloader.GetStatus();
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(box.Answered(), c.ask ? 1 : 0);
        if (c.ask) {
            EXPECT_EQ(box.Prompt(), QStringLiteral("发现重名文件,请输入新文件名称："));
        }
        EXPECT_EQ(ReadFileBytes(taken), "mine");
        std::vector<fs::path> expected{taken};
        if (!c.file.empty()) {
            expected.push_back(MusicFolder() / c.file);
            EXPECT_EQ(status.localPath, expected.back());
            EXPECT_EQ(ReadFileBytes(expected.back()), ReadMediaFile(FakeMediaFile::Tone10s));
        }
        std::vector<fs::path> files = MusicFiles();
        std::sort(files.begin(), files.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
    }
}

// A file that takes the song's name while the transfer runs is kept, and the finished song
// takes the next free numbered name rather than being thrown away.
TEST_F(SongDownload, ANameTakenDuringTheTransferIsNumbered)
{
    std::error_code error;
    fs::remove_all(MusicFolder(), error);
    ClickDownload("晴天", Url("/dl/plain.mp3?throttle=80000"));
    const fs::path taken = MusicFolder() / DownloadFileName("晴天");
    ASSERT_TRUE(WaitUntil([] { return Downloader.GetStatus().state == 2; }, 5000));
    std::ofstream(taken) << "mine";
    ASSERT_TRUE(WaitUntil([] { return Downloader.GetStatus().state >= 3; }, 20000));
    ASSERT_EQ(Downloader.GetStatus().state, 3) << "the finished song was thrown away";
    ASSERT_TRUE(WaitUntil(PollEnded, 10000));
    const fs::path numbered = MusicFolder() / GbkToUtf8("晴天(2).mp3");
    EXPECT_EQ(Downloader.GetStatus().localPath, numbered);
    EXPECT_EQ(ReadFileBytes(taken), "mine");
    std::vector<fs::path> files = MusicFiles();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<fs::path>{numbered, taken}));
    ExpectTaggedSong(numbered, ReadMediaFile(FakeMediaFile::Tone10s));
}

TEST(SongDownloadSound, IsOnePointEightSecondsOfCdAudio)
{
    const std::string wav = FinishedSound();
    ASSERT_EQ(wav.size(), 44u + 317600u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(36, 4), "data");
    const auto at = [&](size_t pos, int bytes) {
        unsigned value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(wav[pos + i]);
        return value;
    };
    EXPECT_EQ(at(22, 2), 2u);     // channels
    EXPECT_EQ(at(24, 4), 44100u); // rate
    EXPECT_EQ(at(34, 2), 16u);    // bits
    EXPECT_EQ(at(40, 4), 317600u);
}

TEST(SongDownloadName, TitlesBecomeSafeFileNames)
{
    const struct
    {
        std::string title;
        std::string name;
    } cases[] = {
        {"AC/DC: Live?", "ACDC Live.mp3"},
        {"..", GbkToUtf8("未命名") + ".mp3"},
        {" .hidden\tsong\x7F", "hiddensong.mp3"},
        {"晴天", GbkToUtf8("晴天") + ".mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadFileName(c.title), c.name) << c.title;

    // Cut short enough for 255 bytes with the extension and a temporary suffix, never inside a character (晴 is 3 UTF-8
    // bytes).
    std::string longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "晴";
    const std::string name = DownloadFileName(longTitle);
    EXPECT_EQ(name.size(), 240u + 4u);
    EXPECT_EQ(name.substr(0, 6), GbkToUtf8("晴晴"));
}
