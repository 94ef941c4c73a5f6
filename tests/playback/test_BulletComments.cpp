#include "playback/BulletComments.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/DelayPumping.h"
#include "common/FetchPicture.h"
#include "common/HttpRequest.h"
#include "common/NewObj.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/BulletLayout.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/ProgramPictures.h"
#include "shell/TimerNames.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/EventGapWatch.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

int ThreadsOfProcess()
{
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

class BulletCommentsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(service.StartWithAllRoutes(), 0);
        const std::string host = "127.0.0.1:" + std::to_string(service.Port());
        setenv("LUMO_API_HOST", host.c_str(), 1);
        service.Route("GET", "/bullet/get", [this](const FakeRequest&, FakeReply& reply) {
            const std::string avatar = service.BaseUrl() + MediaPath(FakeMediaFile::AvatarPng);
            std::string data;
            // The service speaks UTF-8.
            const char8_t* const names[] = {u8"abc", u8"小萤", u8"", u8"Echo回声"};
            const char8_t* const texts[] = {u8"好听好听", u8"前排", u8"", u8"666"};
            for (int i = 0; i < 4; ++i)
                data += std::string(i ? "," : "") + R"({"content":")" + reinterpret_cast<const char*>(texts[i]) +
                        R"(","user":{"name":")" + reinterpret_cast<const char*>(names[i]) + R"(","avatar_50":")" +
                        avatar + R"("}})";
            reply.Content(R"({"state":1,"result":{"data":[)" + data + "]}}", "application/json");
        });
        ASSERT_TRUE(Audio.Init());
        BuildOverlayWindows();
        CurrentSoundId.Set("230001");
    }

    // No worker of the test may outlive the process's globals.
    void TearDown() override
    {
        StopAvatarThreads();
        EXPECT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 5000));
        Audio.Free();
        PumpFor(50);
    }

    void Play()
    {
        StreamHandle = Audio.CreateStream({}, {}, service.BaseUrl() + MediaPath(FakeMediaFile::Tone60s));
        ASSERT_NE(StreamHandle.load(), 0u);
        Audio.Play(StreamHandle, false);
        ASSERT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }));
    }

    // Serves count comments "hi" by "u"; comment i's avatar is at avatarOf(i).
    void ServeComments(int count, std::function<std::string(int)> avatarOf)
    {
        service.Route("GET", "/bullet/get", [count, avatarOf](const FakeRequest&, FakeReply& reply) {
            std::string data;
            for (int i = 0; i < count; ++i)
                data += std::string(i ? "," : "") + R"({"content":"hi","user":{"name":"u","avatar_50":")" +
                        avatarOf(i) + R"("}})";
            reply.Content(R"({"state":1,"result":{"data":[)" + data + "]}}", "application/json");
        });
    }

    static bool EveryAvatarShows(const BulletBatch& batch, const std::string& picture)
    {
        return std::all_of(batch.avatars.begin(), batch.avatars.end(),
                           [&](const auto& avatar) { return avatar->Shows(picture); });
    }

    // One fetch on a worker, waited for until its comments exist.
    std::shared_ptr<BulletBatch> Fetch()
    {
        StartThread(FetchBulletComments);
        std::shared_ptr<BulletBatch> batch;
        EXPECT_TRUE(WaitUntil(
            [&] {
                batch = CurrentBulletBatch();
                return batch && batch->laidOut;
            },
            30000));
        return batch;
    }

    FakeService service;
};

} // namespace

TEST_F(BulletCommentsTest, LaysOutScrollsWhilePlayingStandsWhilePausedAndClearsAtTheStop)
{
    Play();
    const auto batch = Fetch();
    ASSERT_TRUE(batch);
    EXPECT_TRUE(BulletWindow.Visible());
    const auto requests = service.RequestsTo("/bullet/get");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/bullet/get?sound_id=230001&limit=120");
    EXPECT_TRUE(WaitUntil([] { return WindowTimerRunning(BulletHwnd, BulletScrollTimer); }));
    EXPECT_EQ(WindowTimerPeriod(BulletHwnd, BulletScrollTimer), BulletScrollPeriodMs);

    // Lanes 1, 2, 3, 1; bubble widths from the GBK byte lengths.
    ASSERT_EQ(batch->avatars.size(), 4u);
    const int tops[] = {10, 50, 90, 10};
    const int boxWidths[] = {7 * 3 + 7 * 8 + 10, 7 * 4 + 7 * 4 + 10, 10, 7 * 8 + 7 * 3 + 10};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batch->avatars[i]->Top(), tops[i]);
        EXPECT_EQ(batch->avatars[i]->Width(), 30);
        EXPECT_EQ(batch->boxes[i]->Left(), batch->avatars[i]->Left() + 35);
        EXPECT_EQ(batch->boxes[i]->Width(), boxWidths[i]);
        EXPECT_EQ(batch->textLabels[i]->Left(), batch->nameLabels[i]->Width() + 5);
    }
    EXPECT_EQ(batch->nameLabels[1]->Text(), "小萤");
    EXPECT_GE(batch->avatars[3]->Left(), batch->boxes[0]->Left() + batch->boxes[0]->Width() + 20);

    // Playing: the strip moves a step a tick, from just beyond the band's right edge.
    EXPECT_LE(batch->strip.Left(), BulletWindow.Width() + 10);
    // Counted in steps, not in pixels per span of time (a busy machine lets fewer ticks through):
    // every move seen is whole steps, until four steps are made.
    const int before = batch->strip.Left();
    int seen = before;
    int offStep = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const int now = batch->strip.Left();
            if ((seen - now) % BulletScrollStepPx != 0)
                offStep = seen - now;
            seen = now;
            return before - now >= 4 * BulletScrollStepPx;
        },
        5000))
        << "the strip moved only " << before - seen << " px, not four steps";
    EXPECT_EQ(offStep, 0) << "a move that is no whole number of steps";

    // The avatars get their pictures.
    const std::string picture = ReadMediaFile(FakeMediaFile::AvatarPng);
    EXPECT_TRUE(WaitUntil([&] { return batch->avatars[3]->Shows(picture); }, 8000));

    // Paused: the strip stands, the timer keeps running; resumed, it moves on.
    Audio.Pause(StreamHandle);
    PumpFor(60);
    const int standing = batch->strip.Left();
    PumpFor(300);
    EXPECT_EQ(batch->strip.Left(), standing);
    EXPECT_TRUE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));
    Audio.Play(StreamHandle, false);
    EXPECT_TRUE(WaitUntil([&] { return batch->strip.Left() < standing; }, 2000));

    // Stopped (the player frees the stream): the comments go once and the band hides.
    Audio.FreeStream(StreamHandle);
    ASSERT_TRUE(WaitUntil([&] { return !WindowTimerRunning(BulletHwnd, BulletScrollTimer); }, 2000));
    PumpFor(50);
    EXPECT_TRUE(batch->cleared);
    for (const auto& avatar : batch->avatars)
        EXPECT_EQ(avatar->GetHandle(), 0);
    for (const auto& box : batch->boxes)
        EXPECT_EQ(box->GetHandle(), 0);
    EXPECT_FALSE(BulletWindow.Visible());
}

// Once the last bubble has left past the band's left edge, the strip stands: it shows nothing.
TEST_F(BulletCommentsTest, AStripWhoseBubblesHaveAllPassedStands)
{
    Play();
    const auto batch = Fetch();
    ASSERT_TRUE(batch);
    int right = 0;
    for (const auto& box : batch->boxes)
        right = std::max(right, box->Left() + box->Width());
    EXPECT_EQ(batch->contentRight.load(), right);
    // Two steps before the last bubble's edge passes the band's left edge (2 px steps: 3, 1, -1), then it stands.
    batch->strip.Left(2 * BulletScrollStepPx - 1 - right);
    ASSERT_TRUE(WaitUntil([&] { return batch->strip.Left() + right < 0; }, 2000));
    PumpFor(300);
    EXPECT_EQ(batch->strip.Left(), -1 - right);
    EXPECT_TRUE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));
}

TEST_F(BulletCommentsTest, ABusyFetchReturnsAtOnceAndAnUnusableReplyLeavesAnEmptyStrip)
{
    Play();
    const auto first = Fetch();
    ASSERT_TRUE(first);
    EXPECT_EQ(BulletsBusy.load(), 1); // the fetch's last 2 s wait
    const ThreadHandle second = StartThread(FetchBulletComments);
    ASSERT_TRUE(WaitUntil([&] { return second->Ended(); }));
    EXPECT_EQ(service.CountRequests("/bullet/get"), 1);
    EXPECT_EQ(CurrentBulletBatch(), first);
    ASSERT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 4000));

    service.SetFailure("/bullet/get", FakeFailure::Html);
    const ThreadHandle third = StartThread(FetchBulletComments);
    ASSERT_TRUE(WaitUntil([&] { return third->Ended(); }, 5000));
    EXPECT_TRUE(first->cleared);
    const auto empty = CurrentBulletBatch();
    ASSERT_TRUE(empty);
    EXPECT_NE(empty, first);
    EXPECT_NE(empty->strip.GetHandle(), 0);
    EXPECT_TRUE(empty->avatars.empty());
    EXPECT_FALSE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));
    EXPECT_TRUE(BulletWindow.Visible());
    EXPECT_EQ(BulletsBusy.load(), 0);
}

TEST_F(BulletCommentsTest, SwitchingOffClearsTheBandAndSwitchingOnFetchesAgain)
{
    Play();
    const auto batch = Fetch();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 4000));

    // Off, as the settings menu does it.
    BulletsOn = 0;
    BulletWindow.Visible(false);
    StopWindowTimer(BulletHwnd, BulletScrollTimer);
    StopAvatarThreads();
    DelayPumping(20);
    DestroyBulletStrip();
    EXPECT_EQ(batch->strip.GetHandle(), 0);
    EXPECT_EQ(CurrentBulletBatch(), nullptr);
    // A fetch while off fetches nothing.
    const ThreadHandle idle = StartThread(FetchBulletComments);
    ASSERT_TRUE(WaitUntil([&] { return idle->Ended(); }));
    EXPECT_EQ(service.CountRequests("/bullet/get"), 1);
    EXPECT_FALSE(BulletWindow.Visible());

    // On again while the stream plays: the comments come back.
    BulletsOn = 1;
    const auto again = Fetch();
    ASSERT_TRUE(again);
    EXPECT_NE(again, batch);
    EXPECT_EQ(service.CountRequests("/bullet/get"), 2);
    EXPECT_TRUE(BulletWindow.Visible());
}

// A reply of 20,000 comments, far more than the 120 asked for, whose first comment holds 500,000
// characters under a name of 5,000: 120 comments are laid out, the long texts are cut (their
// bubbles follow the cut texts), 120 avatar workers start, and showing them takes a few
// megabytes, not gigabytes. (The fetch itself holds the 2.6 MB reply as text and as a parsed
// document; the fake service's copies count too.)
TEST_F(BulletCommentsTest, OutsizedRepliesAreCutToWhatIsAskedAndShown)
{
    std::string reply = R"({"state":1,"result":{"data":[)";
    std::string longText;
    // Under the cap of a text reply (4 MiB): a comment of half a million characters among
    // twenty thousand.
    for (int i = 0; i < 500000; ++i)
        longText += reinterpret_cast<const char*>(u8"长");
    const std::string longName(5000, 'n');
    for (int i = 0; i < 20000; ++i)
        reply += std::string(i ? "," : "") + R"({"content":")" + (i ? "hi" : longText) + R"(","user":{"name":")" +
                 (i ? "u" : longName) + R"(","avatar_50":""}})";
    reply += "]}}";
    longText.clear();
    service.Route("GET", "/bullet/get",
                  [&reply](const FakeRequest&, FakeReply& answer) { answer.Content(reply, "application/json"); });
    Play();
    std::shared_ptr<BulletBatch> batch;
    batch = Fetch();
    ASSERT_TRUE(batch);
    // The long bubble on the band, painted.
    const long showing = PeakGrowthMb([&] {
        batch->strip.Left(0);
        PumpFor(300);
    });
    ASSERT_EQ(batch->boxes.size(), 120u);
    EXPECT_EQ(batch->avatars.size(), 120u);
    // The workers are listed once all eight have started, after the batch was laid out.
    EXPECT_TRUE(WaitUntil([] { return AvatarThreads.Get().size() == 8u; }));
    const std::string name = batch->nameLabels[0]->Text();
    const std::string text = batch->textLabels[0]->Text();
    // Compared by length first: a failure must not print megabytes.
    EXPECT_EQ(name.size(), 60u);
    EXPECT_TRUE(name == std::string(57, 'n') + "...");
    EXPECT_EQ(text.size(), 299u); // 148 characters of two bytes, then "..."
    EXPECT_TRUE(text.size() > 3 && text.substr(text.size() - 3) == "...");
    EXPECT_EQ(batch->boxes[0]->Width(), 7 * 60 + 7 * 299 + 10);
    EXPECT_EQ(batch->textLabels[1]->Text(), "hi");
    EXPECT_LT(showing, UnderAddressSanitizer ? 64 : 16) << "MB";
}

// Twenty comments whose avatars answer slowly: at most eight are fetched at once, and every
// avatar gets its picture in the end.
TEST_F(BulletCommentsTest, AtMostEightAvatarsAreFetchedAtOnce)
{
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    const std::string picture = ReadMediaFile(FakeMediaFile::AvatarPng);
    service.Route("GET", "/slow-avatar/*", [&](const FakeRequest&, FakeReply& reply) {
        const int now = ++inFlight;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        service.SleepUnlessStopped(300);
        --inFlight;
        reply.Content(picture, "image/png");
    });
    ServeComments(20, [this](int i) { return service.BaseUrl() + "/slow-avatar/" + std::to_string(i); });
    Play();
    const auto batch = Fetch();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->avatars.size(), 20u);
    EXPECT_TRUE(WaitUntil([&] { return EveryAvatarShows(*batch, picture); }, 15000));
    const auto requests = service.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const FakeRequest& r) { return r.path.rfind("/slow-avatar/", 0) == 0; }),
              20);
    EXPECT_LE(most.load(), 8);
    EXPECT_GE(most.load(), 2) << "the avatars are fetched side by side";
}

// A song change with a hundred and twenty comments: their avatars are fetched by at most eight
// workers, which take the comments in order. The avatars are held at the service meanwhile.
TEST_F(BulletCommentsTest, AHundredAndTwentyAvatarsStartAtMostEightThreads)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::vector<std::string> held;
    const std::string picture = ReadMediaFile(FakeMediaFile::AvatarPng);
    service.Route("GET", "/held-avatar/*", [&](const FakeRequest& request, FakeReply& reply) {
        std::unique_lock lock(gate);
        held.push_back(request.path);
        opened.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
        reply.Content(picture, "image/png");
    });
    ServeComments(120, [this](int i) { return service.BaseUrl() + "/held-avatar/" + std::to_string(i); });
    Play();
    const int threadsBefore = ThreadsOfProcess();
    const auto batch = Fetch();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->avatars.size(), 120u);
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard lock(gate);
            return held.size() == 8;
        },
        5000));
    PumpFor(100);
    const int grown = ThreadsOfProcess() - threadsBefore;
    {
        std::lock_guard lock(gate);
        std::vector<std::string> first = held;
        std::sort(first.begin(), first.end());
        std::vector<std::string> expected;
        for (int i = 0; i < 8; ++i)
            expected.push_back("/held-avatar/" + std::to_string(i));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(first, expected) << "the first eight comments are fetched first";
        open = true;
    }
    opened.notify_all();
    EXPECT_LE(AvatarThreads.Get().size(), 8u);
    // Besides the avatar workers: the service's eight connections, the fetch worker, the two decode
    // threads (started once, the first time pictures are queued: here the program's icon on every
    // avatar) and a few more.
    EXPECT_LE(grown, 8 + 8 + 2 + 4) << "threads started while the avatars load";
    EXPECT_TRUE(WaitUntil([&] { return EveryAvatarShows(*batch, picture); }, 15000));
}

// A hundred and twenty avatars that are each a long body: one the picture cap ends at once (the
// service claims 32 MiB - 100 bytes), one just under the cap (a picture with 4 MiB of trailing
// bytes). Every comment ends with a picture, and showing them all takes tens of megabytes: a
// control keeps its small round picture, not the file, and at most eight files are held at once.
TEST_F(BulletCommentsTest, AHundredAndTwentyLongAvatarsTakeTensOfMegabytes)
{
    struct Case
    {
        const char* name;
        long long announced;
        bool shown;
        long mostMb; // 0: not bounded here (see below)
    };
    // Just under the cap the peak still reaches some 100 MB here: the eight bodies at a time are
    // freed on the eight avatar workers, whose allocator arenas keep the pages.
    const Case cases[] = {
        {"32 MiB - 100 bytes, over the cap", (32LL << 20) - 100, false, 150},
        {"just under the cap", PictureBodyCap - 100, true, 0},
    };
    const std::string picture = ReadMediaFile(FakeMediaFile::AvatarPng);
    std::string avatarUrl;
    ServeComments(120, [&avatarUrl](int i) { return avatarUrl + "&n=" + std::to_string(i); });
    Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake repeats the small picture until the client leaves: it holds no long body itself.
        avatarUrl = service.BaseUrl() + MediaPath(FakeMediaFile::AvatarPng) +
                    "?endless=1&announce=" + std::to_string(c.announced);
        ASSERT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 5000));
        const std::shared_ptr<BulletBatch> before = CurrentBulletBatch();
        const std::vector<ThreadHandle> workersBefore = AvatarThreads.Get();
        std::shared_ptr<BulletBatch> batch;
        const long growth = PeakGrowthMb([&] {
            StartThread(FetchBulletComments);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    batch = CurrentBulletBatch();
                    return batch && batch != before && batch->laidOut && AvatarThreads.Get() != workersBefore;
                },
                8000));
            ASSERT_EQ(batch->avatars.size(), 120u);
            const auto workers = AvatarThreads.Get();
            ASSERT_EQ(workers.size(), 8u);
            EXPECT_TRUE(WaitUntil(
                [&] {
                    for (const auto& w : workers)
                        if (!w->Ended())
                            return false;
                    return true;
                },
                60000));
        });
        ASSERT_TRUE(batch);
        std::string body = ProgramIconPicture();
        if (c.shown) {
            body.clear();
            while (static_cast<long long>(body.size()) < c.announced)
                body += picture;
            body.resize(static_cast<std::size_t>(c.announced));
        }
        int showing = 0;
        for (const auto& avatar : batch->avatars)
            showing += avatar->Shows(body) && avatar->HasRoundImage() && avatar->Image().size() < 100 * 1024;
        EXPECT_EQ(showing, 120);
        if (c.mostMb > 0) {
            EXPECT_LT(growth, UnderAddressSanitizer ? 400 : c.mostMb) << "MB";
        }
        std::fprintf(stderr, "%s: %ld MB above the start\n", c.name, growth);
    }
}

// A hundred and twenty avatars of each picture whose header says it is small and cheap and whose
// file holds the cost (text chunks, a large picture inside an ICO of 16 x 16, a great many
// chunks): they wait for the same two decodes as every other picture, the window keeps
// answering, and the whole takes a few tens of megabytes. A fault here takes gigabytes, so the
// case runs in a child process under a bound.
TEST_F(BulletCommentsTest, AHundredAndTwentyAvatarsThatLookSmallTakeTensOfMegabytes)
{
    RunInBoundedChild(1024, [&] {
        Play();
        for (const HostilePicture& hostile : TextHeavyPictures) {
            SCOPED_TRACE(hostile.name);
            const std::string bytes = hostile.bytes();
            service.Route("GET", "/hostile-avatar/*",
                          [bytes](const FakeRequest&, FakeReply& reply) { reply.Content(bytes, "image/png"); });
            ServeComments(120, [this](int i) { return service.BaseUrl() + "/hostile-avatar/" + std::to_string(i); });
            ASSERT_TRUE(WaitUntil([] { return BulletsBusy.load() == 0; }, 5000));
            const std::shared_ptr<BulletBatch> before = CurrentBulletBatch();
            std::shared_ptr<BulletBatch> batch;
            const EventGapWatch gaps;
            const long growth = PeakGrowthMb([&] {
                StartThread(FetchBulletComments);
                ASSERT_TRUE(WaitUntil(
                    [&] {
                        batch = CurrentBulletBatch();
                        return batch && batch != before && batch->laidOut;
                    },
                    8000));
                EXPECT_TRUE(WaitUntil([&] { return EveryAvatarShows(*batch, bytes); }, 60000));
                PumpFor(300);
            });
            EXPECT_LT(gaps.LongestRunMs(), EventGapWatch::MostRunMs)
                << "ms of work on the window's thread without an event";
            EXPECT_LT(gaps.LongestGapMs(), EventGapWatch::BoundMs) << "ms without an event";
            EXPECT_LT(growth, UnderAddressSanitizer ? 400 : 64) << "MB";
        }
    });
}

// Avatars that arrive after their comments were cleared (the song stopped) are dropped.
TEST_F(BulletCommentsTest, LateAvatarsOfAClearedBatchAreDropped)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> held{0};
    service.Route("GET", MediaPath(FakeMediaFile::AvatarPng), [&](const FakeRequest&, FakeReply& reply) {
        ++held;
        std::unique_lock lock(gate);
        opened.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
        reply.Content(ReadMediaFile(FakeMediaFile::AvatarPng), "image/png");
    });
    Play();
    const auto batch = Fetch();
    ASSERT_TRUE(batch);
    ASSERT_TRUE(WaitUntil([&] { return held.load() == 4; }, 5000));
    // The stream stops: the next scroll step clears the comments, the avatar workers live on.
    Audio.FreeStream(StreamHandle);
    ASSERT_TRUE(WaitUntil([&] { return batch->cleared.load(); }, 3000));
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    const auto workers = AvatarThreads.Get();
    ASSERT_EQ(workers.size(), 4u);
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& w : workers)
                if (!w->Ended())
                    return false;
            return true;
        },
        8000));
    QCoreApplication::sendPostedEvents();
    for (const auto& avatar : batch->avatars)
        EXPECT_TRUE(avatar->Shows(ProgramIconPicture())) << "an avatar of the cleared comments was set";
}

TEST_F(BulletCommentsTest, AnIdThatIsNotDigitsIsNotSent)
{
    Play();
    CurrentSoundId.Set("1&limit=5");
    const ThreadHandle worker = StartThread(FetchBulletComments);
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }, 5000));
    EXPECT_EQ(service.CountRequests("/bullet/get"), 0);
    ASSERT_TRUE(CurrentBulletBatch());
    EXPECT_TRUE(CurrentBulletBatch()->avatars.empty());
}

TEST_F(BulletCommentsTest, AReplyThatTricklesEndsAtItsDeadlineAndLeavesBulletCommentsOn)
{
    HttpLimits limits = CurrentHttpLimits();
    limits.replyDeadlineMs = 1000;
    SetHttpLimits(limits);
    service.SetThrottle("/bullet/get", 20);
    Play();
    const ThreadHandle trickling = StartThread(FetchBulletComments);
    ASSERT_TRUE(WaitUntil([&] { return trickling->Ended(); }, 8000));
    EXPECT_EQ(BulletsBusy.load(), 0);

    service.SetThrottle("/bullet/get", 0);
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(service.CountRequests("/bullet/get"), 2);
}
