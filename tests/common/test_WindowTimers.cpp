/*
 * Tests named timers attached to a registered window. SetWindowTimer starts or replaces the timer
 * of a name, StopWindowTimer ends it, and WindowTimerPeriod and WindowTimerRunning read its state.
 * The tests check that a second start with the same name leaves a single QTimer, that a start from
 * a worker fires on the UI thread, and that a missing or deleted window refuses timers. They also
 * check that a stop made before a worker's posted start reaches the UI thread cancels that start.
 */
#include <thread>

#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/Threads.h"
#include "common/UiThread.h"
#include "common/WindowTimers.h"
#include "tests/support/Wait.h"

TEST(WindowTimers, SecondStartWithSameNameReplacesTheFirst)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    int first = 0;
    int second = 0;
    ASSERT_TRUE(SetWindowTimer(handle, "时钟", 100000, [&] { ++first; }));
    ASSERT_TRUE(SetWindowTimer(handle, "时钟", 30, [&] { ++second; }));

    // A single QTimer child after two starts shows the first timer was replaced, not kept
    // alongside the second.
    EXPECT_EQ(window.findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(WindowTimerPeriod(handle, "时钟"), 30);
    EXPECT_TRUE(WaitUntil([&] { return second >= 3; }));
    EXPECT_EQ(first, 0);

    EXPECT_TRUE(StopWindowTimer(handle, "时钟"));
    EXPECT_FALSE(StopWindowTimer(handle, "时钟"));
    const int after = second;
    // 120 ms covers four 30 ms periods, so any tick after the stop would show.
    PumpFor(120);
    EXPECT_EQ(second, after);
}

TEST(WindowTimers, TimerStartedFromWorkerFiresOnUiThread)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    std::atomic<QThread*> ranOn{nullptr};
    ThreadHandle worker = StartThread([&] {
        SetWindowTimer(handle, "心跳", 20, [&] {
            ranOn = QThread::currentThread();
            // A timer may stop itself from inside its own callback.
            StopWindowTimer(handle, "心跳"); // from inside its own procedure
        });
    });
    ASSERT_TRUE(WaitUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), QThread::currentThread());
    EXPECT_TRUE(WaitUntil([&] { return !WindowTimerRunning(handle, "心跳"); }));
}

TEST(WindowTimers, MissingOrDestroyedWindow)
{
    EXPECT_FALSE(SetWindowTimer(0, "时钟", 10, [] {}));
    EXPECT_FALSE(StopWindowTimer(0, "时钟"));

    auto* window = new QWidget;
    const WindowHandle handle = RegisterWindowHandle(window);
    int ticks = 0;
    ASSERT_TRUE(SetWindowTimer(handle, "弹幕", 10, [&] { ++ticks; }));
    // Deleting the window ends its timers, and its handle then refuses new ones.
    delete window;
    EXPECT_FALSE(WindowTimerRunning(handle, "弹幕"));
    PumpFor(60);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(SetWindowTimer(handle, "弹幕", 10, [] {}));
}

TEST(WindowTimers, AStopCancelsAStartFromAWorkerThatHasNotArrivedYet)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    std::atomic<int> ticks{0};
    bool arrived = false;
    auto startFromWorker = [&] {
        arrived = false;
        std::thread worker([&] {
            SetWindowTimer(handle, "弹幕", 10, [&] { ++ticks; });
            // This is posted after the start, so by the time it runs the start has reached the UI
            // thread as well.
            PostToUiThread([&] { arrived = true; }); // runs after the posted start
        });
        // Joining guarantees the start is already posted before the caller's stop runs.
        worker.join();
    };

    startFromWorker();
    StopWindowTimer(handle, "弹幕"); // before the UI thread saw the start
    ASSERT_TRUE(WaitUntil([&] { return arrived; }));
    EXPECT_FALSE(WindowTimerRunning(handle, "弹幕"));

    // A start that nothing stops still arrives.
    startFromWorker();
    ASSERT_TRUE(WaitUntil([&] { return arrived; }));
    EXPECT_TRUE(WindowTimerRunning(handle, "弹幕"));
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 2; }));
    EXPECT_TRUE(StopWindowTimer(handle, "弹幕"));
}
