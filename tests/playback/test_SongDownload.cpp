#include "playback/SongDownload.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Encodings.h"
#include "common/WindowTimers.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "playback/AudioEngine.h"
#include "playback/Id3Tag.h"
#include "playback/PlayState.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"

namespace fs = std::filesystem;

namespace {

// An empty version 2.3 tag (10 bytes of padding) in front of the fake's tone.
std::string TaggedTone()
{
    return std::string("ID3\x03\x00\x00\x00\x00\x00\x0a", 10) + std::string(10, '\0') +
           ReadMediaFile(FakeMediaFile::Tone10s);
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below the program folder's music folder.
std::vector<fs::path> MusicFiles()
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(MusicFolder(), error))
        files.push_back(entry.path());
    return files;
}

struct SongDownload : ::testing::Test
{
    PlayerHost host;

    void SetUp() override
    {
        InitAudioEngine();
        WireMainWindowEvents();
        host.fake.Route("GET", "/dl/tagged.mp3", [](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, TaggedTone(), "audio/mpeg");
        });
        CurrentSong.id.Set("4242");
        CurrentSong.title.Set("晴天");
        CurrentSong.uploader.Set("小明");
        CurrentSong.pageUrl.Set("http://music.example/sound/4242");
        InfoCover.Flags(host.MediaUrl(FakeMediaFile::CoverJpg));
        DownloadSoundOn = 0;
        // The channel page puts the player bar's texts back once it is laid out; let it finish
        // before a test writes its own title there.
        EXPECT_TRUE(WaitUntil([] { return TitleLabel.Tips() == "「lumo流萤」"; }, 8000));
    }

    ~SongDownload() override { StopWindowTimer(MainHwnd, "下载时钟"); }

    // Sets up the song and clicks the download button as the listener would.
    void ClickDownload(const std::string& title, const std::string& url)
    {
        TitleLabel.Text(title);
        CurrentSourceUrl.Set(url);
        DownloadButton.Disable(false);
        SendMouse(DownloadButton.Widget(), QEvent::MouseButtonPress, {5, 5});
        SendMouse(DownloadButton.Widget(), QEvent::MouseButtonRelease, {5, 5});
    }

    static bool PollEnded() { return !WindowTimerRunning(MainHwnd, "下载时钟") && DownloadButton.Text() == "下载"; }
};

} // namespace

TEST_F(SongDownload, SavesTheWholeFileWithTheSongsTagAndPlaysTheSound)
{
    DownloadSoundOn = 1;
    ClickDownload("晴天", host.fake.BaseUrl() + "/dl/tagged.mp3");
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, "下载时钟"); }, 5000));
    ASSERT_TRUE(WaitUntil(PollEnded, 10000));
    EXPECT_FALSE(DownloadButton.Disable());

    const fs::path file = MusicFolder() / DownloadFileName("晴天");
    ASSERT_EQ(MusicFiles(), std::vector<fs::path>{file});
    Id3Tag tag;
    ASSERT_TRUE(ReadId3Tag(ConvertEncoding(file.string(), Encoding::Utf8, Encoding::Gbk), tag));
    EXPECT_EQ(tag.title, "晴天");
    EXPECT_EQ(tag.artist, "小明");
    EXPECT_EQ(tag.url, "http://music.example/sound/4242");
    EXPECT_EQ(tag.comment, "LUMO 歌曲id:4242");
    EXPECT_EQ(tag.picture, ReadMediaFile(FakeMediaFile::CoverJpg));
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    const std::string bytes = ReadBytes(file);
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
    EXPECT_FALSE(WindowTimerRunning(MainHwnd, "下载时钟"));
}

TEST_F(SongDownload, AFailedTransferLeavesNothingAndTellsTheListener)
{
    const struct {
        const char* name;
        FakeFailure failure;
        long afterBytes;
        ReplaceFileFault disk;
    } cases[] = {
        {"cut short", FakeFailure::Drop, 20000, {}},
        {"not found", FakeFailure::NotFound, 0, {}},
        {"disk full half-way", FakeFailure::None, 0, {.failAfterBytes = 30000}},
        {"rename refused", FakeFailure::None, 0, {.failRename = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.fake.ClearFailures();
        host.fake.SetFailure("/dl/tagged.mp3", c.failure, 0, c.afterBytes);
        InjectReplaceFileFault(c.disk);
        MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
        ClickDownload("晴天", host.fake.BaseUrl() + "/dl/tagged.mp3");
        ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 1; }, 10000));
        EXPECT_EQ(answer.Text(), QStringLiteral("下载失败!"));
        EXPECT_TRUE(PollEnded());
        EXPECT_FALSE(DownloadButton.Disable());
        EXPECT_TRUE(MusicFiles().empty());
    }
    ClearReplaceFileFault();
}

TEST_F(SongDownload, AHostileTitleStaysInTheMusicFolder)
{
    const std::string title = "../..\\/etc/\x01passwd:*?\"<>|" + std::string(200, 'x') + std::string(60, '\xC7');
    // ("\xC7\xE7" pairs would be 晴; a lone byte run shows malformed input is dropped, not kept.)
    ClickDownload(title, host.fake.BaseUrl() + "/dl/tagged.mp3");
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, "下载时钟"); }, 5000));
    ASSERT_TRUE(WaitUntil(PollEnded, 10000));
    const std::vector<fs::path> files = MusicFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), MusicFolder());
    EXPECT_LE(files[0].filename().string().size(), 255u);
    EXPECT_EQ(files[0].filename().string().rfind("etcpasswd", 0), 0u) << files[0];
}

TEST(SongDownloadName, TitlesBecomeSafeFileNames)
{
    const struct {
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

    // Cut short enough for 255 bytes with the extension and a temporary suffix, never inside a character (晴 is 3 UTF-8 bytes).
    std::string longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "晴";
    const std::string name = DownloadFileName(longTitle);
    EXPECT_EQ(name.size(), 240u + 4u);
    EXPECT_EQ(name.substr(0, 6), GbkToUtf8("晴晴"));
}
