#include "common/WhenDone.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "tests/support/Wait.h"

// The result of a worker reaches `then` on the window's thread, whichever comes last: the end of
// the work or the minimum delay. Either way `then` runs once, with the work's result, no sooner
// than the delay.
TEST(WhenDone, TheResultRunsOnTheWindowsThreadAfterTheWorkAndTheDelay)
{
    ASSERT_TRUE(IsUiThread());
    const struct
    {
        const char* name;
        int workMs;
        int minimumMs;
    } cases[] = {
        {"the work ends before the delay", 0, 300},
        {"the work ends after the delay", 300, 50},
        {"no delay", 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> workOnUiThread{true};
        std::optional<std::string> result;
        bool thenOnUiThread = false;
        int runs = 0;
        qint64 ranAtMs = -1;
        QElapsedTimer clock;
        clock.start();
        WhenWorkerDone<std::string>(
            [&, ms = c.workMs] {
                workOnUiThread = IsUiThread();
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return std::string("done");
            },
            [&](std::string value) {
                result = std::move(value);
                thenOnUiThread = IsUiThread();
                ++runs;
                ranAtMs = clock.elapsed();
            },
            c.minimumMs);
        EXPECT_EQ(runs, 0) << "the result ran before the call returned";
        ASSERT_TRUE(WaitUntil([&] { return runs > 0; }, 10000)) << "the result never ran";
        PumpFor(100);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(result, "done");
        EXPECT_TRUE(thenOnUiThread) << "the result ran on another thread";
        EXPECT_FALSE(workOnUiThread) << "the work ran on the window's thread";
        EXPECT_GE(ranAtMs, std::max(c.workMs, c.minimumMs));
    }
}
