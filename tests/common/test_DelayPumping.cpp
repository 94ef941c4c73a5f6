/*
 * Checks DelayPumping, which waits a given time and returns true. On the UI thread it keeps
 * dispatching posted procedures and window timers while it waits. On any other thread it only
 * waits.
 */
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/DelayPumping.h"
#include "common/UiThread.h"
#include "common/WindowTimers.h"
#include "tests/support/Wait.h"

TEST(DelayPumping, ZeroDispatchesNothing)
{
    bool ran = false;
    PostToUiThread([&] { ran = true; });
    // A zero wait returns at once without dispatching, so the post runs only later, inside
    // WaitUntil's own pumping.
    EXPECT_TRUE(DelayPumping(0));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(WaitUntil([&] { return ran; }));
}

TEST(DelayPumping, UiThreadDispatchesPostsAndTimersWhileWaiting)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    int ticks = 0;
    ASSERT_TRUE(SetWindowTimer(handle, "时钟", 40, [&] { ++ticks; }));
    bool posted = false;
    PostToUiThread([&] { posted = true; });

    QElapsedTimer clock;
    clock.start();
    // A 40 ms timer over a 300 ms wait would tick about seven times; the bound of two leaves room
    // for a busy machine.
    EXPECT_TRUE(DelayPumping(300));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(posted);
    EXPECT_GE(ticks, 2);
}

TEST(DelayPumping, WorkerWaitWithoutStopLastsItsTime)
{
    // Off the UI thread it is a plain wait (here: seconds as the unit).
    std::atomic<qint64> waited{0};
    QThread* thread = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        DelayPumping(1, 1);
        waited = clock.elapsed();
    });
    thread->start();
    ASSERT_TRUE(WaitUntil([&] { return thread->isFinished(); }, 5000));
    delete thread;
    EXPECT_GE(waited, 1000);
}
