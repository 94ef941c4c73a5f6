// A song's stream whose connection drops mid-song: the source asks again from exactly the byte
// it had reached ("bytes=N-", N the bytes received) and hands the decoder the whole file, so
// that the stream decodes every sample the song has.
#include "platform/audio/HttpSource.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/AudioLibrary.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

struct Drop
{
    const char* name;
    const char* query;               // "ranges=0": the server ignores Range and sends the whole file again
    std::vector<long> cutAfter;      // body bytes of each reply before its connection drops, in order
    std::vector<std::string> ranges; // the Range header of each request ("" none)
};

const std::vector<Drop> Drops = {
    {"one drop", "", {48000}, {"", "bytes=48000-"}},
    {"a drop in the middle of a frame", "", {100001}, {"", "bytes=100001-"}},
    {"two drops, the second in the resumed reply", "", {48000, 30000}, {"", "bytes=48000-", "bytes=78000-"}},
    {"a server without ranges: the whole file again, its start skipped", "ranges=0", {48000}, {"", "bytes=48000-"}},
    // More breaks than the resumes allowed in a row: each resumed reply brought new bytes.
    {"five drops, each after new bytes",
     "",
     {30000, 25000, 25000, 25000, 25000},
     {"", "bytes=30000-", "bytes=55000-", "bytes=80000-", "bytes=105000-", "bytes=130000-"}},
};

class StreamResume : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_NE(fake.StartWithAllRoutes(), 0); }
    void TearDown() override { fake.Stop(); }

    // Cuts the next replies of the tone as the case says, one drop per reply.
    std::string CutTone(const Drop& drop)
    {
        const std::string path = MediaPath(FakeMediaFile::Tone10s);
        const std::string song = ReadMediaFile(FakeMediaFile::Tone10s);
        auto cuts = std::make_shared<std::vector<long>>(drop.cutAfter);
        auto served = std::make_shared<std::size_t>(0);
        fake.Route("GET", path, [song, cuts, served](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, song, "audio/mpeg");
            if (*served < cuts->size())
                reply.dropAfterBytes = (*cuts)[(*served)++];
        });
        return fake.BaseUrl() + path + (*drop.query ? std::string("?") + drop.query : std::string());
    }

    std::vector<std::string> RangesSent() const
    {
        std::vector<std::string> ranges;
        for (const FakeRequest& request : fake.RequestsTo(MediaPath(FakeMediaFile::Tone10s)))
            ranges.push_back(request.Header("Range"));
        return ranges;
    }

    FakeService fake;
};

} // namespace

// What the source hands the decoder is the file, byte for byte.
TEST_F(StreamResume, TheSourceResumesAtTheByteItReachedAndHandsOverTheWholeFile)
{
    const std::string song = ReadMediaFile(FakeMediaFile::Tone10s);
    for (const Drop& drop : Drops) {
        SCOPED_TRACE(drop.name);
        fake.ClearLog();
        HttpSource source(CutTone(drop), 0);
        std::string got;
        std::vector<char> piece(16 * 1024);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!source.EndsAt(static_cast<std::int64_t>(got.size())) && std::chrono::steady_clock::now() < deadline) {
            source.WaitFor(static_cast<std::int64_t>(got.size()), 1, deadline);
            got.append(piece.data(), source.Read(static_cast<std::int64_t>(got.size()), piece.data(), piece.size()));
        }
        EXPECT_EQ(got.size(), song.size());
        EXPECT_TRUE(got == song) << "the bytes handed over are not the file's";
        EXPECT_EQ(RangesSent(), drop.ranges);
    }
}

// The stream, played through the real audio layer, decodes as many samples as the whole file
// decoded from memory: none lost at the drops.
TEST_F(StreamResume, TheStreamDecodesEverySampleOfTheSong)
{
    using namespace AudioLibrary;
    UseDiskAudio(1); // faster than real time: the drops' resumes are what the stream waits for
    ASSERT_TRUE(Init());
    const std::string song = ReadMediaFile(FakeMediaFile::Tone10s);
    const AudioHandle whole = StreamCreateFile(song.data(), song.size());
    ASSERT_NE(whole, 0u);
    const std::int64_t samples = ChannelGetLength(whole);
    ASSERT_GT(samples, 0);
    StreamFree(whole);
    for (const Drop& drop : Drops) {
        SCOPED_TRACE(drop.name);
        fake.ClearLog();
        const AudioHandle h = StreamCreateURL(CutTone(drop));
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(ChannelPlay(h, false));
        ASSERT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stopped; }, 30000));
        EXPECT_EQ(ChannelGetPosition(h), samples) << "decoded " << ChannelBytes2Seconds(h, ChannelGetPosition(h))
                                                  << " s of " << ChannelBytes2Seconds(h, samples);
        EXPECT_EQ(RangesSent(), drop.ranges);
        StreamFree(h);
    }
    Free();
}

// The song's host goes away for good mid-song: after its few resumes the stream ends where the
// bytes ended, so the player can go on, instead of stalling for ever and asking again and again.
// A resumed reply counts as going on only when it brings bytes not had before: a server without
// ranges that cuts the whole file again before them is a host gone too.
TEST_F(StreamResume, AHostGoneMidSongEndsTheStreamAfterItsResumes)
{
    using namespace AudioLibrary;
    UseDiskAudio(1);
    ASSERT_TRUE(Init());
    const std::string path = MediaPath(FakeMediaFile::Tone10s);
    const std::string song = ReadMediaFile(FakeMediaFile::Tone10s);
    const struct
    {
        const char* what;
        const char* query;
        long resumedCut; // the body bytes of every resumed reply; 0: no reply at all
    } cases[] = {{"no more replies", "", 0}, {"the whole file again, cut before the new bytes", "?ranges=0", 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.ClearLog();
        const long resumedCut = c.resumedCut;
        fake.Route("GET", path, [song, resumedCut](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, song, "audio/mpeg");
            const bool resumed = request.HasHeader("Range");
            reply.dropWithoutReply = resumed && resumedCut == 0;
            reply.dropAfterBytes = resumed ? resumedCut : 48000;
        });
        const AudioHandle h = StreamCreateURL(fake.BaseUrl() + path + c.query);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(ChannelPlay(h, false));
        EXPECT_TRUE(WaitUntil([&] { return ChannelIsActive(h) == Stopped; }, 20000)) << "the stream stalled for ever";
        EXPECT_EQ(fake.CountRequests(path), 4) << "the first request and three resumes";
        StreamFree(h);
    }
    Free();
}
