/*
 * Drives the audio library through its handle calls against a fake HTTP service that serves test
 * MP3s, and, where UseDiskAudio is called, reads the output samples back after Free to measure
 * them. Each test in the fixture starts the fake with all its routes, and TearDown frees the
 * library and then stops the fake, so a test may end with streams still open. The tests cover
 * handle lifetime, background device opening, pause and seek positions, volume, mixing, download
 * stalls, Range requests, redirects, a missing device and calls from several threads. Output
 * checks split the samples into runs of sound and measure a tone's amplitude or dominant frequency
 * over 100 ms windows.
 */
#include "platform/audio/AudioLibrary.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AudioFixtures.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

using namespace AudioLibrary;

namespace {

// A frame is two 16-bit samples of 4 bytes, at 44100 frames a second: 176400 bytes per second of
// position or length.
constexpr double BytesPerSecond = 44100 * 4; // the fake's MP3s and our WAVs: 44.1 kHz stereo 16-bit
constexpr std::size_t Frames100ms = 4410;

// Rounds down to a whole 4-byte frame: 0.5 s gives 88200 and 0.1 s gives 17640, both already
// multiples of 4.
std::int64_t Bytes(double seconds)
{
    return static_cast<std::int64_t>(seconds * BytesPerSecond) / 4 * 4;
}

// The current position in seconds, as the library converts it for this handle.
double Seconds(AudioHandle h)
{
    return ChannelBytes2Seconds(h, ChannelGetPosition(h));
}

class AudioLibraryTest : public ::testing::Test
{
  protected:
    // A failed start fails SetUp, and gtest then skips the test body.
    void SetUp() override { ASSERT_NE(m_fake.StartWithAllRoutes(), 0); }
    void TearDown() override
    {
        // Runs even when the test already called Free; a second Free only returns false, as the
        // first test shows.
        Free();
        m_fake.Stop();
    }
    std::string Url(std::string_view file, const std::string& query = "") const
    {
        // A query is appended after '?' only when one is given.
        return m_fake.BaseUrl() + MediaPath(file) + (query.empty() ? "" : "?" + query);
    }

    FakeService m_fake;
};

} // namespace

TEST_F(AudioLibraryTest, FreedAndUnknownHandlesAnswerNoStreamAndAreNeverReused)
{
    ASSERT_TRUE(Init());
    std::string wav = ToneWav({440}, 0.5);
    AudioHandle first = StreamCreateFile(wav.data(), wav.size());
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(ChannelPlay(first, false));
    // From here on every call on the freed handle fails or gives the no-stream answers: Stopped
    // and -1.
    EXPECT_TRUE(StreamFree(first));

    float volume = 0;
    EXPECT_EQ(ChannelIsActive(first), Stopped);
    EXPECT_EQ(ChannelGetPosition(first), -1);
    EXPECT_EQ(ChannelGetLength(first), -1);
    EXPECT_EQ(ChannelBytes2Seconds(first, 1000), -1);
    EXPECT_FALSE(ChannelPlay(first, true));
    EXPECT_FALSE(ChannelPause(first));
    EXPECT_FALSE(ChannelSetPosition(first, 0));
    EXPECT_FALSE(ChannelSetAttribute(first, AttribVolume, 0.5f));
    EXPECT_FALSE(ChannelGetAttribute(first, AttribVolume, volume));
    EXPECT_FALSE(StreamFree(first));
    // A handle that was never issued is answered the same way.
    EXPECT_EQ(ChannelIsActive(987654321), Stopped);

    AudioHandle second = StreamCreateFile(wav.data(), wav.size());
    EXPECT_NE(second, 0u);
    // The new stream must get a fresh handle, not the one just freed.
    EXPECT_NE(second, first);

    // Free ends the run of the library; until the next Init, handles find no stream and no stream
    // can be created.
    EXPECT_TRUE(Free());
    EXPECT_FALSE(Free());
    EXPECT_EQ(ChannelIsActive(second), Stopped);
    EXPECT_EQ(ChannelGetLength(second), -1);
    EXPECT_EQ(StreamCreateFile(wav.data(), wav.size()), 0u);
    EXPECT_EQ(StreamCreateURL(Url(FakeMediaFile::Tone10s)), 0u);

    // A new run of the library still never hands out an old handle.
    ASSERT_TRUE(Init());
    AudioHandle third = StreamCreateFile(wav.data(), wav.size());
    EXPECT_NE(third, 0u);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
}

// The device opening in the background: every call that needs the device waits for it,
// including one made at once, and Free closes what the opening opened.
TEST_F(AudioLibraryTest, CallsRightAfterABackgroundOpeningWaitForTheDevice)
{
    const std::string wav = ToneWav({440}, 0.5);
    // The call returns before the device is open, so the create and play that follow at once must
    // wait rather than fail.
    InitInBackground();
    AudioHandle h = StreamCreateFile(wav.data(), wav.size());
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(ChannelPlay(h, false));
    // A rising position shows the stream really played through the device that was opened.
    EXPECT_TRUE(WaitUntil([&] { return ChannelGetPosition(h) > 0; }));
    EXPECT_TRUE(Init()); // already open

    // A second background opening may still be running when Free is called; Free must close it and
    // succeed only once.
    InitInBackground();
    EXPECT_TRUE(Free());
    EXPECT_EQ(ChannelIsActive(h), Stopped);
    EXPECT_FALSE(Free());
}

TEST_F(AudioLibraryTest, PauseThenPlayResumesWherePaused)
{
    ASSERT_TRUE(Init());
    std::string wav = ToneWav({440}, 3);
    AudioHandle h = StreamCreateFile(wav.data(), wav.size());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ChannelIsActive(h), Stopped);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 0.5; }));
    ASSERT_TRUE(ChannelPause(h));
    std::int64_t paused = ChannelGetPosition(h);
    // Time passes while paused, and the position must not move during it.
    PumpFor(300);
    EXPECT_EQ(ChannelIsActive(h), Paused);
    EXPECT_EQ(ChannelGetPosition(h), paused);

    ASSERT_TRUE(ChannelPlay(h, false));
    EXPECT_EQ(ChannelIsActive(h), Playing);
    ASSERT_TRUE(WaitUntil([&] { return ChannelGetPosition(h) > paused; }));
    // Play resumes from the paused spot, less than 0.3 s past it, not from the start.
    EXPECT_LT(ChannelGetPosition(h), paused + Bytes(0.3));

    // Restart goes back to the start.
    ASSERT_TRUE(ChannelPlay(h, true));
    // With restart set, the position goes back below 0.1 s.
    EXPECT_LT(ChannelGetPosition(h), Bytes(0.1));
}

TEST_F(AudioLibraryTest, VolumeHalfHalvesTheOutputLevel)
{
    std::string disk = UseDiskAudio();
    ASSERT_TRUE(Init());
    std::string wav = ToneWav({440}, 3);
    AudioHandle h = StreamCreateFile(wav.data(), wav.size());
    ASSERT_TRUE(ChannelPlay(h, false));
    // The volume changes once 1 s has played, so the output holds a stretch before the change and
    // one after it.
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 1.0; }));
    ASSERT_TRUE(ChannelSetAttribute(h, AttribVolume, 0.5f));
    float volume = 0;
    EXPECT_TRUE(ChannelGetAttribute(h, AttribVolume, volume));
    EXPECT_FLOAT_EQ(volume, 0.5f);
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 2.0; }));
    Free();

    std::vector<std::int16_t> out = ReadStereo(disk);
    auto runs = SoundRuns(out);
    ASSERT_EQ(runs.size(), 1u);
    std::size_t start = runs[0].first;
    // 400 ms windows at 0.3 s and 1.5 s into the run: one before the change at 1 s, one well after
    // it.
    double full = ToneAmplitude(out, start + 3 * Frames100ms, 4 * Frames100ms, 440);
    double half = ToneAmplitude(out, start + 15 * Frames100ms, 4 * Frames100ms, 440);
    // The level before the change must be near 0.3 of full scale, and the later one half of it,
    // within 2 percent.
    EXPECT_NEAR(full, 0.3 * 32767, 300);
    EXPECT_NEAR(half / full, 0.5, 0.02);
}

TEST_F(AudioLibraryTest, WavFromMemoryMixesWithAPlayingMp3)
{
    std::string disk = UseDiskAudio();
    ASSERT_TRUE(Init());
    AudioHandle mp3 = StreamCreateURL(Url(FakeMediaFile::Tone10s));
    ASSERT_NE(mp3, 0u);
    ASSERT_TRUE(ChannelPlay(mp3, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(mp3) >= 0.5; }));
    // A sound at another rate and channel count: mono 22050 Hz, one second.
    std::string wav = ToneWav({1500}, 1, 22050, 1);
    AudioHandle sound = StreamCreateFile(wav.data(), wav.size());
    ASSERT_NE(sound, 0u);
    // The length converts at the sound's own rate and channel count: 22050 mono 16-bit frames are
    // exactly 1.0 s.
    EXPECT_DOUBLE_EQ(ChannelBytes2Seconds(sound, ChannelGetLength(sound)), 1.0);
    ASSERT_TRUE(ChannelPlay(sound, false));
    // The one-second sound gets three seconds to finish, and the MP3 must still be playing after
    // it.
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(sound) == Stopped; }, 3000));
    EXPECT_EQ(ChannelIsActive(mp3), Playing);
    // Half a second of MP3 alone after the sound, to match the half second before it.
    PumpFor(500);
    Free();

    std::vector<std::int16_t> out = ReadStereo(disk);
    auto runs = SoundRuns(out);
    ASSERT_EQ(runs.size(), 1u);
    int both = 0, mp3Alone = 0;
    // The single run is stepped through in 100 ms windows, each sorted by which tones pass 0.2 of
    // full scale.
    for (std::size_t at = runs[0].first; at + Frames100ms <= runs[0].second; at += Frames100ms) {
        bool tone = ToneAmplitude(out, at, Frames100ms, 440) > 0.2 * 32767;
        bool beep = ToneAmplitude(out, at, Frames100ms, 1500) > 0.2 * 32767;
        both += tone && beep;
        mp3Alone += tone && !beep;
    }
    EXPECT_NEAR(both, 10, 2);     // the whole second of the sound, over the music
    EXPECT_NEAR(mp3Alone, 10, 3); // half a second before it, half a second after
}

TEST_F(AudioLibraryTest, StallsWhileTheDownloadPausesAndLosesNoAudio)
{
    std::string disk = UseDiskAudio();
    ASSERT_TRUE(Init());
    // About 2 s of audio, then the body pauses for 4 s.
    AudioHandle h = StreamCreateURL(Url(FakeMediaFile::Tone10s, "stall_after=32000&stall_ms=4000"));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ChannelPlay(h, false));
    EXPECT_EQ(ChannelIsActive(h), Playing);
    // Stalled must appear within 5 s, once the buffered audio runs out during the pause in the
    // body.
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stalled; }, 5000));
    std::int64_t held = ChannelGetPosition(h);
    PumpFor(300);
    // While stalled, the position holds still.
    EXPECT_EQ(ChannelGetPosition(h), held);
    EXPECT_EQ(ChannelIsActive(h), Stalled);
    // Play resumes once data flows again after the 4 s pause.
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Playing; }, 6000));
    EXPECT_GE(ChannelGetPosition(h), held);
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stopped; }, 12000));
    // The stream ends at the full 10 s, so nothing was skipped over the pause.
    EXPECT_NEAR(ChannelBytes2Seconds(h, ChannelGetPosition(h)), 10.0, 0.05);
    Free();

    std::vector<std::int16_t> out = ReadStereo(disk);
    auto runs = SoundRuns(out);
    // The stall leaves silence in the output, and the frames of the two runs must add up to 10 s.
    ASSERT_EQ(runs.size(), 2u); // before and after the pause
    std::size_t frames = 0;
    for (auto [first, last] : runs)
        frames += last - first;
    EXPECT_NEAR(double(frames) / 44100, 10.0, 0.05);
}

TEST_F(AudioLibraryTest, SeeksWithinAndBeyondTheDownloadLandOnTheRightTone)
{
    std::string disk = UseDiskAudio();
    ASSERT_TRUE(Init());
    // A little faster than playing speed, so most of the file is not there yet.
    AudioHandle h = StreamCreateURL(Url(FakeMediaFile::Steps, "throttle=20000"));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 1.5; }));
    ASSERT_TRUE(ChannelPause(h));
    // The count before any seek, used to tell whether a seek opened a new request.
    int requests = m_fake.CountRequests(MediaPath(FakeMediaFile::Steps));

    // Back to the first tone: already downloaded, no new request.
    ASSERT_TRUE(ChannelSetPosition(h, Bytes(0.5)));
    PumpFor(300); // a gap in the output between the pieces
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 0.9; }));
    ASSERT_TRUE(ChannelPause(h));
    EXPECT_EQ(m_fake.CountRequests(MediaPath(FakeMediaFile::Steps)), requests);

    // To the eighth tone, far beyond the downloaded part: a Range request.
    ASSERT_TRUE(ChannelSetPosition(h, Bytes(7.5)));
    PumpFor(300);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 7.9; }, 5000));
    ASSERT_TRUE(ChannelPause(h));
    auto log = m_fake.RequestsTo(MediaPath(FakeMediaFile::Steps));
    ASSERT_GT(log.size(), std::size_t(requests));
    // The newest request carries a Range header that starts with bytes=.
    EXPECT_EQ(log.back().Header("Range").rfind("bytes=", 0), 0u);
    Free();

    std::vector<std::int16_t> out = ReadStereo(disk);
    auto runs = SoundRuns(out);
    // At least three runs: the first play, the replay from 0.5 s, and the play after the far seek.
    ASSERT_GE(runs.size(), 3u);
    auto tone = [&](std::pair<std::size_t, std::size_t> run) {
        // The frequency is measured for 200 ms, starting 100 ms into the run, past its start.
        return DominantFrequency(out, run.first + Frames100ms, 2 * Frames100ms);
    };
    // The first play and the replay from 0.5 s are both on the first tone, 300 Hz; the last run is
    // on the eighth tone, 1000 Hz.
    EXPECT_NEAR(tone(runs[0]), 300, 10);
    EXPECT_NEAR(tone(runs[1]), 300, 10);
    EXPECT_NEAR(tone(runs.back()), 1000, 10);
}

TEST_F(AudioLibraryTest, StartOffsetWithoutFrameCountStillReportsALength)
{
    ASSERT_TRUE(Init());
    // From byte 16000 on the Info header is gone: Content-Length and bitrate give the estimate.
    AudioHandle h = StreamCreateURL(Url(FakeMediaFile::Steps), 16000);
    ASSERT_NE(h, 0u);
    double total = double(ReadMediaFile(FakeMediaFile::Steps).size());
    // 128 kbit/s is 16000 bytes a second, so the remaining bytes divided by 16000 give the
    // expected seconds.
    double expected = (total - 16000) / 16000; // 128 kbit/s
    EXPECT_NEAR(ChannelBytes2Seconds(h, ChannelGetLength(h)), expected, 0.1);
    EXPECT_EQ(m_fake.RequestsTo(MediaPath(FakeMediaFile::Steps)).back().Header("Range"), "bytes=16000-");
}

TEST_F(AudioLibraryTest, RedirectsAreFollowed)
{
    // This route answers 302, with Location pointing at the 10 s tone.
    m_fake.Route("GET", "/go", [&](const FakeRequest&, FakeReply& reply) {
        reply.status = 302;
        reply.Header("Location", Url(FakeMediaFile::Tone10s));
    });
    ASSERT_TRUE(Init());
    AudioHandle h = StreamCreateURL(m_fake.BaseUrl() + "/go");
    ASSERT_NE(h, 0u);
    // The length comes from the file the redirect led to.
    EXPECT_NEAR(ChannelBytes2Seconds(h, ChannelGetLength(h)), 10.0, 0.1);
}

TEST_F(AudioLibraryTest, WithoutAnOutputDeviceStreamsStillPlay)
{
    // SDL is forced to a driver that does not exist; Init must still succeed and a stream must
    // still play.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(Init());
    std::string wav = ToneWav({440}, 0.3);
    AudioHandle h = StreamCreateFile(wav.data(), wav.size());
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ChannelPlay(h, false));
    EXPECT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stopped; }, 3000));
    // Played to its end: the position equals the length exactly.
    EXPECT_EQ(ChannelGetPosition(h), ChannelGetLength(h));
}

TEST_F(AudioLibraryTest, CallsFromManyThreadsWhileStreamsComeAndGo)
{
    ASSERT_TRUE(Init());
    std::string wav = ToneWav({440, 880}, 0.2);
    // latest is shared, so each thread also works on streams that other threads created and may
    // already have freed.
    std::atomic<AudioHandle> latest{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                AudioHandle h = StreamCreateFile(wav.data(), wav.size());
                opened += h != 0;
                latest = h;
                // Even iterations restart the stream, odd ones just play it.
                ChannelPlay(h, i % 2 == 0);
                // The seek goes to 0, 0.1 or 0.2 s in turn.
                ChannelSetPosition(h, Bytes(0.1 * (i % 3)));
                ChannelSetAttribute(h, AttribVolume, 0.5f);
                // Another thread's stream, possibly freed meanwhile.
                AudioHandle other = latest;
                ChannelPause(other);
                ChannelGetPosition(other);
                ChannelBytes2Seconds(other, ChannelGetLength(other));
                ChannelPlay(other, false);
                // Half the iterations also free the other thread's stream, which may already be
                // freed; that call must just fail.
                if ((i + t) % 2)
                    StreamFree(other);
                // Freeing its own stream must not break the other threads' use of it.
                StreamFree(h);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 100 creations, and every one must succeed.
    EXPECT_EQ(opened, 400);
    // The last handle stored was freed by the thread that made it, so it answers Stopped.
    EXPECT_EQ(ChannelIsActive(latest), Stopped); // every one freed
}

TEST_F(AudioLibraryTest, SeekBeyondTheDownloadOnAServerWithoutRanges)
{
    // The whole file on every request, Range or not.
    m_fake.Route("GET", "/plain.mp3", [](const FakeRequest&, FakeReply& reply) {
        reply.Content(ReadMediaFile(FakeMediaFile::Steps), "audio/mpeg");
        // Throttled to 60000 bytes a second, so the seek to 7.5 s lies beyond what has arrived.
        reply.throttleBytesPerSecond = 60000;
    });
    std::string disk = UseDiskAudio();
    ASSERT_TRUE(Init());
    AudioHandle h = StreamCreateURL(m_fake.BaseUrl() + "/plain.mp3");
    ASSERT_NE(h, 0u);
    // The seek comes before play, far past the part already downloaded.
    ASSERT_TRUE(ChannelSetPosition(h, Bytes(7.5)));
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 7.9; }, 8000));
    Free();
    // Exactly two requests: the first, and one more for the seek, which this route answers with
    // the whole file.
    EXPECT_EQ(m_fake.CountRequests("/plain.mp3"), 2);

    std::vector<std::int16_t> out = ReadStereo(disk);
    auto runs = SoundRuns(out);
    // A single run: playback starts at the seek, so the output holds only the eighth tone at 1000
    // Hz.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(DominantFrequency(out, runs[0].first + Frames100ms, 2 * Frames100ms), 1000, 10);
}

TEST_F(AudioLibraryTest, AStreamThatClaimsATerabyteAndNeverEndsPlaysFromWhatArrives)
{
    ASSERT_TRUE(Init());
    AudioHandle h = StreamCreateURL(Url(FakeMediaFile::Tone10s, "endless=1&announce=1000000000000"));
    ASSERT_NE(h, 0u);
    // A length is still reported, despite the size the reply claims.
    EXPECT_GT(ChannelGetLength(h), 0);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return Seconds(h) >= 0.3; }));
    // The stream is still playing once 0.3 s has been heard.
    EXPECT_EQ(ChannelIsActive(h), Playing);
}

// On a machine without a sound card SDL's ALSA driver opens no device and the library takes
// the dummy one; alsa-lib's complaints on the way must not reach the listener's terminal.
TEST(AudioDevice, AFailedAlsaOpeningPrintsNothing)
{
    // The ALSA driver is forced, and stderr is captured around both Init and Free.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    const bool opened = Init();
    Free();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    // On failure, the captured text is printed.
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
}
