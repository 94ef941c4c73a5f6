// A song's stream meeting what the network does to it mid-song: a dropped connection and a
// trickle that cannot keep up. Heard through SDL's disk driver.
#include "platform/audio/AudioLibrary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AudioFixtures.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

using namespace AudioLibrary;

namespace {

struct AudioStreamFaults : ::testing::Test
{
    FakeService fake;
    std::string disk;

    void SetUp() override
    {
        ASSERT_NE(fake.StartWithAllRoutes(), 0);
        disk = UseDiskAudio();
        ASSERT_TRUE(Init());
    }
    void TearDown() override { Free(); }

    std::string ToneUrl(const std::string& query = "") const
    {
        return fake.BaseUrl() + MediaPath(FakeMediaFile::Tone10s) + (query.empty() ? "" : "?" + query);
    }

    // Seconds of sound in each run the output holds, split at 10 ms of silence.
    std::vector<double> RunSeconds() const
    {
        const std::vector<std::int16_t> out = ReadStereo(disk);
        std::vector<double> seconds;
        for (const auto& [first, last] : SoundRuns(out, 441))
            seconds.push_back(static_cast<double>(last - first) / 44100);
        return seconds;
    }
};

} // namespace

// The connection drops 3 s into the song: the stream asks again from where it was with a
// Range request and plays the song to its end, every second of it.
TEST_F(AudioStreamFaults, ADroppedConnectionResumesWithARangeAndLosesNoAudio)
{
    const std::string path = MediaPath(FakeMediaFile::Tone10s);
    fake.SetFailure(path, FakeFailure::Drop, 0, 48000, 1);
    const AudioHandle h = StreamCreateURL(ToneUrl());
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stopped; }, 20000));
    EXPECT_NEAR(ChannelBytes2Seconds(h, ChannelGetPosition(h)), 10.0, 0.05);
    const std::vector<FakeRequest> requests = fake.RequestsTo(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Range"));
    EXPECT_EQ(requests[1].Header("Range").rfind("bytes=", 0), 0u);
    EXPECT_NE(requests[1].Header("Range"), "bytes=0-");
    Free();

    double heard = 0;
    for (const double run : RunSeconds())
        heard += run;
    EXPECT_NEAR(heard, 10.0, 0.05);
}

// Data arriving at half the playing speed: after each underrun the stream waits until half a
// second is there again, so it plays in pieces of at least that, not in frame-long stutters.
TEST_F(AudioStreamFaults, ATrickleAfterAStallPlaysInPiecesOfTheWholePreBuffer)
{
    const AudioHandle h = StreamCreateURL(ToneUrl("throttle=8000"));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stalled; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Playing; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stalled; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Playing; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stalled; }, 10000));
    Free();

    const std::vector<double> runs = RunSeconds();
    ASSERT_GE(runs.size(), 3u);
    for (size_t i = 1; i < runs.size(); ++i) // the first piece is the open's own pre-buffer
        EXPECT_GE(runs[i], 0.45) << "piece " << i;
}
