#include "platform/audio/HttpSource.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
// Well above the source's window and far below what a source keeping everything reaches
// from a loopback server in the same time.
constexpr std::int64_t MostKept = 24 * MiB;

// Bytes whose value tells their offset apart within the pattern (its length is no power of two).
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

class HttpSourceTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_NE(m_fake.Start(), 0); }
    void TearDown() override { m_fake.Stop(); }

    // Reads [from, to) as a player would, checking every piece against the pattern and the
    // kept bytes after each one.
    void ReadThrough(HttpSource& source, const std::string& pattern, std::int64_t from, std::int64_t to)
    {
        std::vector<char> piece(64 * 1024);
        for (std::int64_t at = from; at < to;) {
            source.WaitFor(at, 1, std::chrono::steady_clock::now() + std::chrono::seconds(10));
            const std::size_t n = source.Read(at, piece.data(), piece.size());
            ASSERT_GT(n, 0u) << at;
            for (std::size_t k : {std::size_t(0), n - 1})
                ASSERT_EQ(piece[k], pattern[static_cast<std::size_t>(at + std::int64_t(k)) % pattern.size()]) << at;
            ASSERT_LE(source.KeptBytes(), MostKept) << at;
            at += static_cast<std::int64_t>(n);
        }
    }

    FakeService m_fake;
};

} // namespace

TEST_F(HttpSourceTest, AnEndlessStreamIsHeldToAWindowThatFollowsTheReader)
{
    const std::string pattern = Pattern(MiB + 7);
    m_fake.Route("GET", "/endless", [&](const FakeRequest&, FakeReply& reply) {
        reply.Content(pattern, "audio/mpeg");
        reply.endless = true;
    });
    HttpSource source(m_fake.BaseUrl() + "/endless", 0);
    // Unread, the download stops a few megabytes ahead.
    ASSERT_TRUE(WaitUntil([&] { return source.TransferPaused() || source.KeptBytes() > MostKept; }, 10000));
    EXPECT_LE(source.KeptBytes(), MostKept);
    ReadThrough(source, pattern, 0, 20 * MiB);
    EXPECT_EQ(m_fake.CountRequests("/endless"), 1);
}

TEST_F(HttpSourceTest, ABackwardSeekOutsideWhatIsKeptIsARangeRequest)
{
    const std::string pattern = Pattern(40 * MiB);
    m_fake.Route("GET", "/big", [&](const FakeRequest& request, FakeReply& reply) {
        ServeBytes(request, reply, pattern, "audio/mpeg");
    });
    HttpSource source(m_fake.BaseUrl() + "/big", 0);
    // Just past where the paused download stands: it goes on, with no new request.
    ASSERT_TRUE(WaitUntil([&] { return source.TransferPaused(); }, 10000));
    const std::int64_t end = source.Available(0);
    source.Want(end + 1000);
    ReadThrough(source, pattern, end + 1000, end + 2000);
    ReadThrough(source, pattern, 0, 18 * MiB);
    ASSERT_EQ(m_fake.CountRequests("/big"), 1);

    // A few megabytes back are still there; the start is not.
    EXPECT_GT(source.Available(12 * MiB), 0);
    ReadThrough(source, pattern, 12 * MiB, 12 * MiB + 1);
    EXPECT_EQ(m_fake.CountRequests("/big"), 1);
    ASSERT_EQ(source.Available(MiB), 0);
    source.Want(MiB);
    ReadThrough(source, pattern, MiB, 2 * MiB);
    ASSERT_EQ(m_fake.CountRequests("/big"), 2);
    EXPECT_EQ(m_fake.RequestsTo("/big").back().Header("Range"), "bytes=1048576-");
}
