#include "common/AfterFirstPaint.h"

#include <string>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/Wait.h"

namespace {

// A host window made as start-up makes the main one: not shown yet.
struct UnshownWindow
{
    UnshownWindow()
    {
        handle = CreateHostWindow({.title = "held"});
        window.BindWindow(handle, {.captionbtn = 0});
    }
    WindowHandle handle = 0;
    ToolkitWindow window;
};

} // namespace

// The held procedures wait for the window's first paint, however long building goes on before
// it, and then run in the order they were given; one given after that runs at once.
TEST(AfterFirstPaint, HeldProceduresRunInTheirOrderOnceTheWindowHasPainted)
{
    UnshownWindow held;
    PaintWatch paints(WidgetOfHandle(held.handle));
    HoldUntilFirstPaint(held.handle);
    std::vector<std::string> ran;
    bool paintedWhenFirstRan = false;
    AfterFirstPaint([&] {
        paintedWhenFirstRan = !paints.painted.isEmpty();
        ran.push_back("audio");
    });
    AfterFirstPaint([&] { ran.push_back("channels"); });
    AfterFirstPaint([&] { ran.push_back("update"); });
    PumpFor(300); // events go on while the window is built
    EXPECT_TRUE(ran.empty());

    held.window.Show();
    ASSERT_TRUE(WaitUntil([&] { return ran.size() == 3; }, 5000));
    EXPECT_TRUE(paintedWhenFirstRan);
    EXPECT_EQ(ran, (std::vector<std::string>{"audio", "channels", "update"}));

    AfterFirstPaint([&] { ran.push_back("later"); });
    EXPECT_EQ(ran.back(), "later");
}

// Without a hold (a test that builds the window alone) a procedure runs at once; a window that
// never paints holds its procedures a short while only.
TEST(AfterFirstPaint, WithoutAHoldAtOnceAndAWindowThatNeverPaintsHoldsThemBriefly)
{
    bool atOnce = false;
    AfterFirstPaint([&] { atOnce = true; });
    EXPECT_TRUE(atOnce);

    UnshownWindow hidden;
    HoldUntilFirstPaint(hidden.handle);
    bool ran = false;
    AfterFirstPaint([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(WaitUntil([&] { return ran; }, 6000));
}
