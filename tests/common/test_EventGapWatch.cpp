// The watch of the window's thread counts what the program holds it for, on any machine: a
// thread kept running or kept waiting fails the bound, one that a busy processor kept from
// running does not.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "tests/support/EventGapWatch.h"
#include "tests/support/Wait.h"

namespace {

// A hold a little longer than a case may pause the window.
constexpr qint64 HoldMs = EventGapWatch::BoundMs + 300;

qint64 ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Runs on the calling thread until it has had ms of processor time, however long that takes.
void RunFor(qint64 ms)
{
    const qint64 start = ThreadCpuMs();
    while (ThreadCpuMs() - start < ms) {
    }
}

// Threads that spin on one processor, pinned there with the calling thread, until the end of
// the scope: the calling thread gets a small share of that processor, as on a machine busy with
// other work.
class BusyProcessor
{
  public:
    explicit BusyProcessor(int spinners)
    {
        pthread_getaffinity_np(pthread_self(), sizeof m_before, &m_before);
        CPU_ZERO(&m_one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &m_one);
                break;
            }
        }
        pthread_setaffinity_np(pthread_self(), sizeof m_one, &m_one);
        for (int i = 0; i < spinners; ++i) {
            m_spinners.emplace_back([this] {
                pthread_setaffinity_np(pthread_self(), sizeof m_one, &m_one);
                // Bounded: the scope ends long before.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!m_done && std::chrono::steady_clock::now() < end) {
                }
            });
        }
    }
    ~BusyProcessor()
    {
        m_done = true;
        for (std::thread& spinner : m_spinners)
            spinner.join();
        pthread_setaffinity_np(pthread_self(), sizeof m_before, &m_before);
    }

  private:
    cpu_set_t m_before{};
    cpu_set_t m_one{};
    std::atomic<bool> m_done{false};
    std::vector<std::thread> m_spinners;
};

} // namespace

TEST(EventGapWatch, AThreadTheProgramHoldsFailsTheBound)
{
    struct Case
    {
        const char* name;
        void (*hold)();
        bool ran;
    };
    const Case cases[] = {
        {"running past the bound", [] { RunFor(HoldMs); }, true},
        {"waiting past the bound", [] { std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EventGapWatch watch;
        PumpFor(100);
        EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs) << "a thread that handles its events";
        c.hold();
        EXPECT_GE(watch.LongestGapMs(), HoldMs - 25);
        PumpFor(100);
        EXPECT_GE(watch.LongestGapMs(), HoldMs - 25) << "the pause is kept once the ticks go on";
        EXPECT_GT(watch.LongestGapMs(), EventGapWatch::BoundMs);
        // Only the running counts as work done on the thread.
        if (c.ran) {
            EXPECT_GE(watch.LongestRunMs(), HoldMs - 25);
        } else {
            EXPECT_LT(watch.LongestRunMs(), EventGapWatch::MostRunMs);
        }
    }
}

// The same pause by the clock on the wall, made by a processor that other threads keep busy: the
// thread ran only a fraction of it.
TEST(EventGapWatch, APauseTheMachineCausedDoesNotCount)
{
    const EventGapWatch watch;
    PumpFor(100);
    QElapsedTimer wall;
    qint64 ran = 0;
    {
        const BusyProcessor busy(12);
        const qint64 start = ThreadCpuMs();
        wall.start();
        while (wall.elapsed() < HoldMs) {
        }
        ran = ThreadCpuMs() - start;
    }
    ASSERT_LT(ran, HoldMs / 2) << "the other threads did not keep the processor busy";
    EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs);
    EXPECT_LT(watch.LongestGapMs(), ran + 300);
    EXPECT_GE(watch.LongestRunMs(), ran / 2) << "what the thread ran is the program's";
}
