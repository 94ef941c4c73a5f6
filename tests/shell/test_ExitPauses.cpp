#include "shell/Exit.h"

#include <gtest/gtest.h>

#include "platform/system/WindowHandles.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "tests/support/ClickButton.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/Wait.h"

// The exit's pauses are waits like any other: a click inside them runs its handler, and the
// exit goes on to its end.
TEST(ExitPauses, AClickInsideTheExitsWaitRunsItsHandler)
{
    ShowTestMainWindow();
    int clicks = 0;
    FetchByIdButton.BindClick([&] {
        ++clicks;
        return 0;
    });
    ExitProgram();
    ASSERT_TRUE(ExitBegun());
    ASSERT_TRUE(IsWindow(MainHwnd));
    ClickButton(FetchByIdButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(WaitUntil([] { return !IsWindow(MainHwnd); }, 3000));
}
