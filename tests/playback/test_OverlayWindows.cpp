/*
 * Tests the overlay windows that BuildOverlayWindows makes: the bullet band along the top, the
 * now-playing tip at the bottom right, and the lyrics line. Each test builds the windows from
 * settings ("弹幕", "提示顶边") and then checks the shared globals BulletsOn and ToastTop and the
 * widgets behind each handle. The tip's slide runs on a worker started with StartThread, so the
 * tests pump the event loop with PumpFor and WaitUntil until its moves land. The last test runs
 * CreateOverlayWindows, whose loop returns once the band and the tip are destroyed.
 */
#include "playback/OverlayWindows.h"

#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ModalLoop.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/LyricsLineWindow.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"
#include "tests/support/Wait.h"

TEST(OverlayWindows, BuildsTheBandTheTipAndTheLyricsLineFromDefaults)
{
    BuildOverlayWindows();
    PumpFor(100);
    const int w = ScreenWidth, h = ScreenHeight;
    QWidget* band = WidgetOfHandle(BulletHwnd);
    ASSERT_TRUE(band);
    // The band is the screen width less 300: a 1920-wide screen gives 1620 by 150, one pixel below
    // the top.
    EXPECT_EQ(band->geometry().size(), QSize(w - 300, 150));
    EXPECT_EQ(band->y(), 1);
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(BulletsOn.load(), 1);
    EXPECT_TRUE(band->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(band->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_EQ(ToastTop.load(), h - 160);
    QWidget* tip = WidgetOfHandle(ToastHwnd);
    ASSERT_TRUE(tip);
    EXPECT_FALSE(tip->isVisible());
    // The tip starts hidden at x equal to the screen width, just past the right edge, 160 above
    // the bottom.
    EXPECT_EQ(tip->geometry(), QRect(w, h - 160, 260, 80));
    EXPECT_FALSE(tip->windowFlags().testFlag(Qt::WindowTransparentForInput)); // it is dragged
    EXPECT_EQ(ToastLabels[0].Text(), "当前歌曲");

    auto* line = qobject_cast<LyricsLineWindow*>(WidgetOfHandle(LyricsHwnd));
    ASSERT_TRUE(line);
    ASSERT_TRUE(WaitUntil([&] { return line->isVisible(); }));
    // The line starts 110 above the bottom in the 50 by 55 size of an empty line.
    EXPECT_EQ(line->geometry(), QRect(50, h - 110, 50, 55));
    EXPECT_TRUE(line->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST(OverlayWindows, SettingsOfTheBandAndTheTipTop)
{
    struct Case
    {
        const char* bullets;
        const char* top;
        int bulletsOn;
        int toastTop; // -1: screen height - 160, -2: screen height - 80
    };
    // Text that is not a number turns the band off and gives the default top, and "2" still counts
    // as on. A top of 99999 comes back to height less 80, for example 1000 on a 1080-high screen,
    // and -500 becomes 0.
    const Case cases[] = {
        {"0", "300", 0, 300},
        {"abc", "abc", 0, -1},
        {"2", "99999", 1, -2}, // a top below the screen comes back onto it
        {"1", "-500", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        WriteSetting("弹幕", c.bullets);
        WriteSetting("提示顶边", c.top);
        BuildOverlayWindows();
        PumpFor(50);
        EXPECT_EQ(BulletsOn.load(), c.bulletsOn);
        EXPECT_EQ(WidgetOfHandle(BulletHwnd)->isVisible(), c.bulletsOn == 1);
        const int expected = c.toastTop == -1 ? ScreenHeight - 160 : c.toastTop == -2 ? ScreenHeight - 80 : c.toastTop;
        EXPECT_EQ(ToastTop.load(), expected);
    }
}

TEST(OverlayWindows, TipSlidesInRestsAndSlidesOutKeepingItsTop)
{
    BuildOverlayWindows();
    CurrentTitle.Set("晚风 1");
    const int w = ScreenWidth;
    const ThreadHandle worker = StartThread(ShowNowPlayingToast);
    ToastThread.Set(worker);
    ASSERT_TRUE(WaitUntil([] { return ToastWindow.Visible(); }));
    EXPECT_EQ(ToastLabels[1].Text(), "晚风 1");
    // Every position seen on the way in is on the 5-pixel grid from the screen's edge.
    std::vector<int> seen;
    // The tip's left edge is sampled on each poll, so the positions it passes through on the way
    // in are recorded.
    ASSERT_TRUE(WaitUntil(
        [&] {
            seen.push_back(ToastWindow.Left());
            return ToastWindow.Left() == w - 260;
        },
        3000));
    for (int x : seen) {
        // Samples beyond the edge are skipped, so only on-screen positions must sit on the grid;
        // with w 1920, 1905 passes.
        if (x <= w) {
            EXPECT_EQ((w - x) % 5, 0) << x;
        }
    }
    PumpFor(1000);
    EXPECT_EQ(ToastWindow.Left(), w - 260); // resting
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }, 6000));
    PumpFor(50);
    EXPECT_EQ(ToastWindow.Left(), w);
    EXPECT_FALSE(ToastWindow.Visible());
    EXPECT_EQ(ToastWindow.Top(), ScreenHeight - 160);
    // The "none" default shows that no value was written under the key.
    EXPECT_EQ(ReadSetting("提示顶边", "none"), "none"); // the animation writes nothing
}

TEST(OverlayWindows, AStoppedTipStaysWhereItWasAndADraggedTopIsSaved)
{
    BuildOverlayWindows();
    const ThreadHandle worker = StartThread(ShowNowPlayingToast);
    ASSERT_TRUE(WaitUntil([] { return ToastWindow.Visible() && ToastWindow.Left() < ScreenWidth - 50; }));
    // Killing the worker mid-slide leaves the tip visible and where it stopped.
    KillThread(worker);
    const int stoppedAt = ToastWindow.Left();
    PumpFor(300);
    EXPECT_EQ(ToastWindow.Left(), stoppedAt);
    EXPECT_TRUE(ToastWindow.Visible());

    // The listener drags the tip down: each new top is written as it moves.
    for (int step = 1; step <= 2; ++step) {
        // Each move of the widget saves its new top, so after two steps ToastTop is the height
        // less 60.
        WidgetOfHandle(ToastHwnd)->move(ToastWindow.Left(), ScreenHeight - 160 + 50 * step);
        PumpFor(20);
        EXPECT_EQ(ReadSettingInt("提示顶边", "0"), ScreenHeight - 160 + 50 * step);
    }
    EXPECT_EQ(ToastTop.load(), ScreenHeight - 60);
}

TEST(OverlayWindows, TheLoopEndsOnceTheTipAndTheBandAreGone)
{
    bool destroyed = false;
    // The timer fires inside the loop of CreateOverlayWindows, and destroying both handles lets
    // that loop return.
    QTimer::singleShot(200, [&] {
        destroyed = true;
        DestroyWindowHandle(BulletHwnd);
        DestroyWindowHandle(ToastHwnd);
    });
    CreateOverlayWindows();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(ToastHwnd));
    EXPECT_FALSE(IsWindow(BulletHwnd));
}
