#include "playback/BulletComments.h"

#include <cstdlib>

#include <QWidget>
#include <gtest/gtest.h>

#include "common/DelayPumping.h"
#include "common/HttpRequest.h"
#include "common/NewObj.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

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
                        R"(","user":{"name":")" + reinterpret_cast<const char*>(names[i]) + R"(","avatar_50":")" + avatar + R"("}})";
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

    // One fetch on a worker, waited for until its comments exist.
    std::shared_ptr<BulletBatch> Fetch()
    {
        StartThread(FetchBulletComments);
        std::shared_ptr<BulletBatch> batch;
        EXPECT_TRUE(WaitUntil([&] {
            batch = CurrentBulletBatch();
            return batch && batch->laidOut;
        }, 8000));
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
    EXPECT_TRUE(WaitUntil([] { return WindowTimerRunning(BulletHwnd, "弹幕"); }));
    EXPECT_EQ(WindowTimerPeriod(BulletHwnd, "弹幕"), 30);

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

    // Playing: the strip moves 2 pixels a tick, from just beyond the band's right edge.
    EXPECT_LE(batch->strip.Left(), BulletWindow.Width() + 10);
    const int before = batch->strip.Left();
    PumpFor(300);
    const int moved = before - batch->strip.Left();
    EXPECT_GE(moved, 8);
    EXPECT_EQ(moved % 2, 0);

    // The avatars get their pictures.
    const std::string picture = ReadMediaFile(FakeMediaFile::AvatarPng);
    EXPECT_TRUE(WaitUntil([&] { return batch->avatars[3]->Image() == picture; }, 8000));

    // Paused: the strip stands, the timer keeps running; resumed, it moves on.
    Audio.Pause(StreamHandle);
    PumpFor(60);
    const int standing = batch->strip.Left();
    PumpFor(300);
    EXPECT_EQ(batch->strip.Left(), standing);
    EXPECT_TRUE(WindowTimerRunning(BulletHwnd, "弹幕"));
    Audio.Play(StreamHandle, false);
    EXPECT_TRUE(WaitUntil([&] { return batch->strip.Left() < standing; }, 2000));

    // Stopped (the player frees the stream): the comments go once and the band hides.
    Audio.FreeStream(StreamHandle);
    ASSERT_TRUE(WaitUntil([&] { return !WindowTimerRunning(BulletHwnd, "弹幕"); }, 2000));
    PumpFor(50);
    EXPECT_TRUE(batch->cleared);
    for (const auto& avatar : batch->avatars)
        EXPECT_EQ(avatar->GetHandle(), 0);
    for (const auto& box : batch->boxes)
        EXPECT_EQ(box->GetHandle(), 0);
    EXPECT_FALSE(BulletWindow.Visible());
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
    EXPECT_FALSE(WindowTimerRunning(BulletHwnd, "弹幕"));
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
    StopWindowTimer(BulletHwnd, "弹幕");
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
