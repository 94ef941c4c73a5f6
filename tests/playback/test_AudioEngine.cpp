/*
 * Tests the audio engine against a local fake HTTP media service. The fixture starts the service
 * with all its routes and only then initializes the engine; each test opens streams by URL, file
 * or bytes, and teardown frees the engine before stopping the service. The checks cover splitting
 * seconds into minutes and text, length and position over a ten-second tone, failed opens that
 * give handle zero and its fallback values, and the order in which CreateStream picks its source.
 */
#include "playback/AudioEngine.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/system/Iconv.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

class AudioEngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A zero result means the service did not start, so the engine is never initialized
        // without it.
        ASSERT_NE(m_fake.StartWithAllRoutes(), 0);
        InitAudioEngine();
    }
    void TearDown() override
    {
        Audio.Free();
        m_fake.Stop();
    }
    // Joins the service's base URL with the media path of a fake file.
    std::string Url(std::string_view file) const { return m_fake.BaseUrl() + MediaPath(file); }

    FakeService m_fake;
};

} // namespace

TEST(AudioEngine, MinutesSecondsAndTexts)
{
    struct Case
    {
        double seconds;
        int minutes;
        int secondsPart;
        const char* text;
    };
    // Fractions are cut, not rounded (59.9 gives 00:59, 754.9 gives 12:34), minutes are not capped
    // at two digits (6000 gives 100:00), and -1 gives minutes 0, seconds -1 and the text "00:0-1".
    const Case cases[] = {
        {9, 0, 9, "00:09"},       {59.9, 0, 59, "00:59"},   {60, 1, 0, "01:00"},   {754, 12, 34, "12:34"},
        {754.9, 12, 34, "12:34"}, {6000, 100, 0, "100:00"}, {-1, 0, -1, "00:0-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(AudioEngine::MinutesOrSeconds(c.seconds, false), c.minutes);
        EXPECT_EQ(AudioEngine::MinutesOrSeconds(c.seconds, true), c.secondsPart);
        EXPECT_EQ(AudioEngine::MinuteSecondText(c.seconds), c.text);
    }
}

TEST_F(AudioEngineTest, UrlStreamPlaysReportsItsLengthAndEnds)
{
    AudioHandle h = Audio.CreateStream("", {}, Url(FakeMediaFile::Tone10s));
    ASSERT_NE(h, 0u);
    // A created stream is inactive (0) until Play, then active (1).
    EXPECT_EQ(Audio.IsActive(h), 0);
    ASSERT_TRUE(Audio.SetVolume(h, 0.8f));
    ASSERT_TRUE(Audio.Play(h, false));
    EXPECT_EQ(Audio.IsActive(h), 1);
    // GetLength answers in bytes; BytesToSeconds turns them into about ten seconds.
    EXPECT_NEAR(Audio.BytesToSeconds(h, Audio.GetLength(h)), 10.0, 0.1);
    EXPECT_EQ(Audio.LengthMinutes(h), 0);
    EXPECT_EQ(Audio.LengthSeconds(h), 10);
    EXPECT_EQ(Audio.LengthText(h), "00:10");
    ASSERT_TRUE(WaitUntil([&] { return Audio.PositionSeconds(h) >= 1; }, 3000));
    EXPECT_EQ(Audio.PositionText(h), "00:01");
    EXPECT_EQ(Audio.IsActive(h), 1);
    // Allows up to 12 s for the ten-second tone to end; once ended, the position reads the full
    // length.
    ASSERT_TRUE(WaitUntil([&] { return Audio.IsActive(h) == 0; }, 12000));
    EXPECT_EQ(Audio.PositionText(h), "00:10");
    EXPECT_TRUE(Audio.FreeStream(h));
    // A freed handle reports -1 seconds, like a handle that never opened.
    EXPECT_EQ(Audio.LengthSeconds(h), -1);
}

TEST_F(AudioEngineTest, FailedOpensGiveHandleZeroAndTheNoStreamTexts)
{
    FakeService stopped;
    // Starting and stopping a second service leaves a port on which nobody listens.
    int refusedPort = stopped.Start();
    stopped.Stop();
    m_fake.SetFailure(MediaPath(FakeMediaFile::Steps), FakeFailure::Html);
    const std::string urls[] = {
        Url("missing.mp3"),                                           // 404
        Url(FakeMediaFile::Steps),                                    // an HTML page
        "http://127.0.0.1:" + std::to_string(refusedPort) + "/a.mp3", // nobody listens
        "ftp://127.0.0.1/a.mp3",                                      // not http(s)
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        AudioHandle h = Audio.CreateStream("", {}, url);
        // Every failed open gives handle 0, and each query on it returns the no-stream values.
        EXPECT_EQ(h, 0u);
        EXPECT_FALSE(Audio.Play(h));
        EXPECT_EQ(Audio.IsActive(h), 0);
        EXPECT_EQ(Audio.LengthSeconds(h), -1);
        EXPECT_EQ(Audio.LengthMinutes(h), 0);
        EXPECT_EQ(Audio.PositionSeconds(h), -1);
        EXPECT_EQ(Audio.PositionText(h), "00:0-1");
        EXPECT_EQ(Audio.LengthText(h), "00:0-1");
    }
}

TEST_F(AudioEngineTest, CreateStreamPrefersAnExistingFileThenBytesThenTheUrl)
{
    // Tones of different lengths show which source a stream was opened from.
    std::string oneSecond = ToneWav({440}, 1);
    std::string twoSeconds = ToneWav({440}, 2);
    // Paths are GBK text inside the program.
    std::string file = WriteSandboxFile(ConvertEncoding("歌.wav", Encoding::Gbk, Encoding::Utf8), oneSecond);
    std::string gbkPath = ConvertEncoding(file, Encoding::Utf8, Encoding::Gbk);
    std::string url = Url(FakeMediaFile::Tone10s);
    struct Case
    {
        std::string path;
        std::string bytes;
        std::string url;
        int lengthSeconds;
    };
    // An existing file wins over bytes and URL (1 s); a missing file falls back to the bytes (2
    // s); with no bytes either, the URL is used (10 s).
    const Case cases[] = {
        {gbkPath, twoSeconds, url, 1},
        {gbkPath + ".missing", twoSeconds, url, 2},
        {gbkPath + ".missing", "", url, 10},
        {"", "", url, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthSeconds);
        AudioHandle h = Audio.CreateStream(c.path, c.bytes, c.url);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(Audio.LengthSeconds(h), c.lengthSeconds);
        Audio.FreeStream(h);
    }
    // With no source, or only a path that does not exist, no stream opens.
    EXPECT_EQ(Audio.CreateStream(), 0u);
    EXPECT_EQ(Audio.CreateStream(gbkPath + ".missing"), 0u);
}
