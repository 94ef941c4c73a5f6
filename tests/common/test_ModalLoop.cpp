/*
 * RunModalLoop dispatches events until the window of its handle is destroyed, even when a worker
 * destroys it; a handle naming no window returns 0 at once, dispatching nothing pending.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ModalLoop.h"
#include "common/Threads.h"
#include "tests/support/Wait.h"

TEST(ModalLoop, MissingWindowReturnsAtOnce)
{
    bool dispatched = false;
    QTimer::singleShot(0, [&] { dispatched = true; });
    EXPECT_EQ(RunModalLoop(0), 0);
    EXPECT_EQ(RunModalLoop(0x7fffffff), 0);
    EXPECT_FALSE(dispatched);
}

TEST(ModalLoop, RunsUntilWindowIsDestroyed)
{
    auto* window = new QWidget;
    const WindowHandle handle = RegisterWindowHandle(window);
    window->show();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // A worker asks for the destruction, as the clean-up at exit may.
    StartThread([handle] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        DestroyWindowHandle(handle);
    });
    RunModalLoop(handle);
    EXPECT_FALSE(IsWindow(handle));
    // The ticks show timers ran inside the loop.
    EXPECT_GT(ticks, 0);
    // A second destroy of the same handle reports false.
    EXPECT_FALSE(DestroyWindowHandle(handle));
}
