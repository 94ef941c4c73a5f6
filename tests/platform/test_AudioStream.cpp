#include "platform/audio/AudioStream.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/MemorySource.h"
#include "tests/support/AudioFixtures.h"

namespace {

constexpr int OutputRate = 44100;
constexpr int MixFrames = 512;

std::unique_ptr<MemorySource> SourceOf(const std::string& bytes)
{
    return std::make_unique<MemorySource>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

// Mixed down to the device's rate, a 48 kHz stream passes more than one frame per output
// frame; its last step must end at the end of the decoded data, whatever the length.
TEST(AudioStream, A48kHzMp3OfAnyLengthPlaysToItsEndAndStops)
{
    // About one length in twelve ends on a step that passes two frames.
    for (int frames = 4800; frames < 4840; ++frames) {
        SCOPED_TRACE(frames);
        const std::string mp3 = EncodeMp3(ToneWav({440}, (frames + 0.5) / 48000, 48000), "-b 128");
        ASSERT_FALSE(mp3.empty());
        std::shared_ptr<AudioStream> stream = AudioStream::Open(SourceOf(mp3), false);
        ASSERT_TRUE(stream);
        const std::int64_t length = stream->Length();
        ASSERT_GT(length, 0);
        ASSERT_TRUE(stream->Play(false));
        std::vector<std::int32_t> mix(2 * MixFrames);
        const std::int64_t callsNeeded = length / 4 * OutputRate / 48000 / MixFrames + 2;
        std::int64_t calls = 0;
        while (stream->State() != 0 && calls <= callsNeeded) {
            std::fill(mix.begin(), mix.end(), 0);
            stream->MixInto(mix.data(), MixFrames, OutputRate);
            ++calls;
        }
        EXPECT_EQ(stream->State(), 0);
        EXPECT_LE(stream->Position(), length);
    }
}
