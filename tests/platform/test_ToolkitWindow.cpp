#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/SysButton.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/Wait.h"

namespace {

struct ToolkitWindowTest : ::testing::Test
{
    void SetUp() override
    {
        handle = CreateHostWindow({.title = "LUMO流萤"});
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(window.BindWindow(handle, {.captionbtn = 471}));
        window.Show();
    }
    WindowHandle handle = 0;
    ToolkitWindow window;
};

// The caption buttons the type bits ask for, and only those.
TEST_F(ToolkitWindowTest, CaptionButtonsFollowTheTypeBits)
{
    for (int bit :
         {CaptionButton::Close, CaptionButton::Min, CaptionButton::Skn, CaptionButton::Report, CaptionButton::Setting})
        EXPECT_NE(window.GetCaptionControl(bit), 0) << bit;
    for (int bit : {CaptionButton::Max, CaptionButton::Menu})
        EXPECT_EQ(window.GetCaptionControl(bit), 0) << bit;
    EXPECT_EQ(window.Title(), "LUMO流萤");
    EXPECT_EQ(window.Widget()->windowTitle(), QStringLiteral("LUMO流萤"));
    EXPECT_EQ(window.Width(), 380);
    EXPECT_EQ(window.Height(), 250);
}

// A Close handler answering 1 keeps the window; without it the button closes it.
TEST_F(ToolkitWindowTest, CloseHandlerReturningOneConsumesTheClick)
{
    SysButton close;
    ASSERT_TRUE(close.AttachHandle(window.GetCaptionControl(CaptionButton::Close)));
    int clicks = 0;
    close.BindClick([&] {
        ++clicks;
        return 1;
    });
    ASSERT_TRUE(IsShown(close));
    ClickControl(close);
    PumpFor(50);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(IsWindow(handle));

    close.BindClick([&] {
        ++clicks;
        return 0;
    });
    ClickControl(close);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(handle); }));
    EXPECT_EQ(clicks, 2);
}

} // namespace

// A size asked for from a worker (the first channel page) while the window opens: the opening
// delivers the widget's first resize event, of the old size, before the queued change runs. The
// widget's real geometry and the stored one must both end as the newest request's.
TEST(ToolkitWindowGeometry, AChangeFromAWorkerDuringTheOpeningIsNotLost)
{
    const WindowHandle handle = CreateHostWindow({.title = "LUMO流萤"});
    ToolkitWindow window;
    ASSERT_TRUE(window.BindWindow(handle, {.captionbtn = 471}));
    QWidget* widget = window.Widget();
    std::thread([&] { window.Height(450); }).join(); // queued to the UI thread
    window.Show(WindowEffect::FadeRise);             // runs at once, before the queued change
    EXPECT_TRUE(WaitUntil([&] { return widget->height() == 450; }, 2000)) << widget->height();
    PumpFor(50);
    const QRect stored(window.Left(), window.Top(), window.Width(), window.Height());
    EXPECT_EQ(widget->geometry(), stored);
    EXPECT_EQ(widget->windowHandle()->geometry(), stored);
    EXPECT_EQ(stored.height(), 450);
}
