#include <unistd.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "common/UiThread.h"
#include "platform/toolkit/ToolkitThread.h"

namespace {

// Once the application object is gone (a worker outliving main, a global's destructor) there is
// no UI thread: nothing posted or waited for runs, under either name, and nothing blocks.
TEST(UiThreadDeathTest, WithoutAnApplicationNothingRuns)
{
    EXPECT_EXIT(
        {
            QCoreApplication::instance()->~QCoreApplication();
            int ran = 0;
            PostToUiThread([&] { ++ran; });
            PostToToolkit([&] { ++ran; });
            RunOnUiThreadAndWait([&] { ++ran; });
            RunOnToolkitAndWait([&] { ++ran; });
            const bool onUi = IsUiThread() || OnToolkitThread();
            _exit(ran == 0 && !onUi ? 0 : 10 + ran);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
