#include "platform/system/BackgroundDownloader.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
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

} // namespace

// The reply's first bytes and a moving transfer each have their time-out; a server that keeps
// either waiting longer ends the try (one try here), where it would have brought the file.
TEST(BackgroundDownloader, TimesOutAWaitForTheReplyAndAStalledTransfer)
{
    const std::string body(100000, 'm'); // before the fake, whose route reads it till its stop
    FakeService fake;
    fake.Start();
    fake.Route("GET", "/song.mp3", [&](const FakeRequest& request, FakeReply& reply) {
        ServeBytes(request, reply, body, "audio/mpeg");
    });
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
    const std::filesystem::path folder = std::getenv("LUMO_PROGRAM_DIR");
    SetDownloaderOptions({4096, 100, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.ClearFailures();
        fake.SetFailure("/song.mp3", c.failure, 6000, 20000);
        Seen seen;
        DownloadTaskRecord record;
        record.url = fake.BaseUrl() + "/song.mp3";
        record.target = folder / (std::string(c.name) + ".mp3");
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
        const DownloadTaskHandle task = AddDownloadTask(record);
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::lock_guard guard(seen.lock);
                return seen.ended;
            },
            15000));
        std::lock_guard guard(seen.lock);
        EXPECT_EQ(seen.events, c.events);
        EXPECT_EQ(seen.endedWith, c.bytes);
        EXPECT_EQ(task->BytesDone(), c.bytes);
        if (c.failure != FakeFailure::Slow) {
            EXPECT_EQ(task->TotalLength(), 100000);
            EXPECT_EQ(seen.localAtBegin.string(), record.target.string() + ";");
            EXPECT_EQ(std::filesystem::file_size(seen.localAtBegin), static_cast<std::uintmax_t>(c.bytes));
        }
        task->Stop(true);
        EXPECT_FALSE(std::filesystem::exists(record.target.string() + ";"));
    }
}
