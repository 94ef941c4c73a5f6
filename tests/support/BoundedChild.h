#pragma once

// Cases that a fault makes eat memory without end run in a child process of their own under a
// memory bound: a fault then fails the case instead of taking the machine.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/PeakMemory.h"
#include "tests/support/Sanitizers.h"

// Ends this process with code 3 once its resident memory has grown `mostMb` above its level now
// (a watchdog looks every few milliseconds), and, outside the sanitizers, caps its address space a
// few gigabytes above what it has now, so that not even one large allocation gets far.
inline void BoundThisProcess(long mostMb)
{
    const long startKb = ProcessStatusKb("VmRSS:");
    if (!UnderAddressSanitizer) {
        const rlim_t headroom = rlim_t(4) << 30;
        const rlimit limit{rlim_t(ProcessStatusKb("VmSize:")) * 1024 + headroom, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
    }
    std::thread([startKb, mostMb] {
        for (;;) {
            const long grownKb = ProcessStatusKb("VmRSS:") - startKb;
            if (grownKb > mostMb * 1024) {
                std::fprintf(stderr, "memory grew by %ld MB, past the bound of %ld MB: the case is stopped\n",
                             grownKb / 1024, mostMb);
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }).detach();
}

// Runs the case and reports its failures on standard error, which is what the parent shows of a
// child (gtest's own printer is silent there): the exit code, 0 for none.
inline int RunReportingFailures(const std::function<void()>& run)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        run();
    }
    int failures = 0;
    for (int k = 0; k < results.size(); ++k) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(k);
        if (!result.failed())
            continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    return failures == 0 ? 0 : 1;
}

// Runs the case in a child process (this test again, alone: gtest's death tests in their
// thread-safe form, which start the test executable afresh) bounded as above, and expects it to
// end with no failure. The case's own failures are shown with the child's output.
inline void RunInBoundedChild(long mostMb, const std::function<void()>& run)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BoundThisProcess(mostMb);
            const int code = RunReportingFailures(run);
            std::fflush(nullptr);
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "")
        << "the case failed or outgrew its bound of " << mostMb << " MB (see above)";
}
