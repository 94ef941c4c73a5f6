#include "platform/system/BackgroundDownloader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

struct Seen
{
    std::mutex lock;
    std::vector<int> events;
    long long endedWith = -1;
    std::filesystem::path localAtBegin;
    bool ended = false;
};

const std::filesystem::path Folder()
{
    return std::getenv("LUMO_PROGRAM_DIR");
}

// Runs one task until it ends or the time is up, under the options, its events into seen.
DownloadTaskHandle RunTask(Seen& seen, const std::string& url, const std::filesystem::path& target,
                           const DownloaderOptions& options, int timeoutMs = 15000)
{
    DownloadTaskRecord record;
    record.url = url;
    record.target = target;
    record.connectTimeoutMs = record.firstByteTimeoutMs = record.stallTimeoutMs = 2000;
    record.onEvent = [&seen](int event, const DownloadTaskHandle& task, long long value) {
        std::lock_guard guard(seen.lock);
        seen.events.push_back(event);
        if (event == DownloaderEvent::Begun)
            seen.localAtBegin = task->LocalPath();
        if (event == DownloaderEvent::Ended) {
            seen.endedWith = value;
            seen.ended = true;
        }
        return 0;
    };
    SetDownloaderOptions(options);
    DownloadTaskHandle task = AddDownloadTask(record);
    WaitUntil(
        [&] {
            std::lock_guard guard(seen.lock);
            return seen.ended;
        },
        timeoutMs);
    return task;
}

// The bytes the task's end reported, -1 when it did not end in time.
long long RunTask(const std::string& url, const std::filesystem::path& target, const DownloaderOptions& options)
{
    Seen seen;
    const DownloadTaskHandle task = RunTask(seen, url, target, options);
    std::lock_guard guard(seen.lock);
    if (!seen.ended)
        task->Stop(true);
    return seen.ended ? seen.endedWith : -1;
}

} // namespace

// The reply's first bytes and a moving transfer each have their time-out; a server that keeps
// either waiting longer ends the try (one try here), where it would have brought the file.
TEST(BackgroundDownloader, TimesOutAWaitForTheReplyAndAStalledTransfer)
{
    const std::string body(100000, 'm'); // before the fake, whose route reads it till its stop
    FakeService fake;
    fake.Start();
    fake.Route("GET", "/song.mp3",
               [&](const FakeRequest& request, FakeReply& reply) { ServeBytes(request, reply, body, "audio/mpeg"); });
    const struct
    {
        const char* name;
        FakeFailure failure;
        std::vector<int> events;
        long long bytes;
    } cases[] = {
        {"answered at once", FakeFailure::None, {DownloaderEvent::Begun, DownloaderEvent::Ended}, 100000},
        {"reply held back 6 s", FakeFailure::Slow, {DownloaderEvent::Ended}, 0},
        {"stalled 6 s", FakeFailure::Stall, {DownloaderEvent::Begun, DownloaderEvent::Ended}, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.ClearFailures();
        fake.SetFailure("/song.mp3", c.failure, 6000, 20000);
        Seen seen;
        const std::filesystem::path target = Folder() / (std::string(c.name) + ".mp3");
        const DownloadTaskHandle task = RunTask(seen, fake.BaseUrl() + "/song.mp3", target, {4096, 100, 0});
        std::lock_guard guard(seen.lock);
        ASSERT_TRUE(seen.ended);
        EXPECT_EQ(seen.events, c.events);
        EXPECT_EQ(seen.endedWith, c.bytes);
        EXPECT_EQ(task->BytesDone(), c.bytes);
        if (c.failure != FakeFailure::Slow) {
            EXPECT_EQ(task->TotalLength(), 100000);
            EXPECT_EQ(seen.localAtBegin.string(), target.string() + ";");
            EXPECT_EQ(std::filesystem::file_size(seen.localAtBegin), static_cast<std::uintmax_t>(c.bytes));
        }
        task->Stop(true);
        EXPECT_FALSE(std::filesystem::exists(target.string() + ";"));
    }
}

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Bytes that tell their offset apart, different for each seed.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251 + static_cast<size_t>(seed) * 7) & 0xFF);
    return bytes;
}

} // namespace

// A file over the size cap, announced or not, ends the download at its first try: trying again
// would bring the same gigabytes again.
TEST(BackgroundDownloader, AFileOverTheCapIsNotTriedAgain)
{
    FakeService fake;
    fake.Start();
    const std::string body(100000, 'm');
    fake.Route("GET", "/big.mp3",
               [&](const FakeRequest& request, FakeReply& reply) { ServeBytes(request, reply, body, "audio/mpeg"); });
    DownloaderOptions options{4096, 100, 2};
    options.maxFileBytes = 50000;
    for (const char* query : {"", "?framing=chunked", "?framing=close"}) {
        SCOPED_TRACE(query);
        fake.ClearLog();
        EXPECT_LT(RunTask(fake.BaseUrl() + "/big.mp3" + query, Folder() / "big.mp3", options), 100000);
        EXPECT_EQ(fake.CountRequests("/big.mp3"), 1);
    }
}

// A host that trickles counts as stalled once the window has brought less than the rate asks
// for: tried again, then failed. One just above the rate is left to finish.
TEST(BackgroundDownloader, ATricklingHostCountsAsStalled)
{
    FakeService fake;
    fake.Start();
    const std::string body(60000, 'm');
    fake.Route("GET", "/slow.mp3",
               [&](const FakeRequest& request, FakeReply& reply) { ServeBytes(request, reply, body, "audio/mpeg"); });
    DownloaderOptions options{4096, 100, 1};
    options.minBytesPerSecond = 5000;
    options.slowWindowMs = 1500;
    const struct
    {
        const char* throttle;
        long long bytes;
        int requests;
    } cases[] = {{"500", -2, 2}, {"40000", 60000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throttle);
        fake.ClearLog();
        const long long bytes =
            RunTask(fake.BaseUrl() + "/slow.mp3?throttle=" + c.throttle, Folder() / "slow.mp3", options);
        if (c.bytes == -2) {
            EXPECT_GE(bytes, 0) << "the trickle held the download";
            EXPECT_LT(bytes, 60000);
        } else {
            EXPECT_EQ(bytes, c.bytes);
        }
        EXPECT_EQ(fake.CountRequests("/slow.mp3"), c.requests);
        std::filesystem::remove(Folder() / "slow.mp3;");
    }
}

// A partial file's name taken by a link, left by someone else, is never written through: the
// link goes, a file of the downloader's own takes its place, the linked file stays as it was.
TEST(BackgroundDownloader, APlantedLinkIsNeverWrittenThrough)
{
    FakeService fake;
    fake.Start();
    const std::string body(30000, 'm');
    fake.Route("GET", "/song.mp3",
               [&](const FakeRequest& request, FakeReply& reply) { ServeBytes(request, reply, body, "audio/mpeg"); });
    const std::filesystem::path victim = Folder() / "victim.txt";
    const std::filesystem::path target = Folder() / "linked.mp3";
    const std::filesystem::path partial = target.string() + ";";
    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        std::ofstream(victim, std::ios::binary) << "precious";
        if (hard)
            std::filesystem::create_hard_link(victim, partial);
        else
            std::filesystem::create_symlink(victim, partial);
        EXPECT_EQ(RunTask(fake.BaseUrl() + "/song.mp3", target, {4096, 100, 0}), 30000);
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_FALSE(std::filesystem::is_symlink(partial));
        EXPECT_TRUE(ReadFile(partial) == body) << "the song did not reach a file of its own";
        std::filesystem::remove(partial);
        std::filesystem::remove(victim);
    }
}

// A resumed transfer asks for the rest of the same file (If-Range with the first reply's
// ETag, else its Last-Modified); a whole file in answer, a changed one or from a server that
// ignores ranges, starts the file over instead of being appended to its start.
TEST(BackgroundDownloader, AResumeContinuesOnlyTheSameFile)
{
    FakeService fake;
    fake.Start();
    const std::string first = Pattern(100000, 1);
    const std::string changed = Pattern(100000, 2);
    const char* const date = "Wed, 21 Oct 2026 07:28:00 GMT";
    const struct
    {
        const char* name;
        bool etag, lastModified, ignoresRange, changes;
        const char* ifRange; // of the second request
        int secondStatus;
    } cases[] = {
        {"same file, ETag", true, true, false, false, "\"v1\"", 206},
        {"same file, Last-Modified", false, true, false, false, date, 206},
        {"changed file", true, false, false, true, "\"v1\"", 200},
        {"server ignores ranges", false, false, true, false, "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int served = 0;
        std::vector<int> statuses;
        fake.Route("GET", "/resumed.mp3", [&](const FakeRequest& request, FakeReply& reply) {
            const bool now = served++ > 0 && c.changes;
            const std::string& body = now ? changed : first;
            const std::string tag = now ? "\"v2\"" : "\"v1\"";
            if (c.etag)
                reply.Header("ETag", tag);
            if (c.lastModified)
                reply.Header("Last-Modified", date);
            const std::string ifRange = request.Header("If-Range");
            if (c.ignoresRange || (!ifRange.empty() && ifRange != tag && ifRange != date)) {
                reply.Header("Accept-Ranges", "bytes");
                reply.Content(body, "audio/mpeg");
            } else {
                ServeBytes(request, reply, body, "audio/mpeg");
            }
            statuses.push_back(reply.status);
        });
        fake.ClearLog();
        fake.SetFailure("/resumed.mp3", FakeFailure::Drop, 0, 20000, 1);
        const std::filesystem::path target = Folder() / "resumed.mp3";
        EXPECT_EQ(RunTask(fake.BaseUrl() + "/resumed.mp3", target, {4096, 100, 1}), 100000);
        const std::vector<FakeRequest> requests = fake.RequestsTo("/resumed.mp3");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].Header("Range"), "bytes=20000-");
        EXPECT_EQ(requests[1].Header("If-Range"), c.ifRange);
        EXPECT_EQ(statuses.back(), c.secondStatus);
        EXPECT_TRUE(ReadFile(target.string() + ";") == (c.changes ? changed : first)) << "the file mixes two replies";
        std::filesystem::remove(target.string() + ";");
    }
}
