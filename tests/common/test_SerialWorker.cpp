#include "common/SerialWorker.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Wait.h"

namespace {

// The names of the jobs in the order they ran.
class RunLog
{
  public:
    std::function<void()> Job(std::string name)
    {
        return [this, name] {
            std::lock_guard hold(m_lock);
            m_ran.push_back(name);
        };
    }
    std::vector<std::string> Ran() const
    {
        std::lock_guard hold(m_lock);
        return m_ran;
    }

  private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_ran;
};

} // namespace

// While a job runs, the first job posted waits and takes the place of any posted after it (each
// reads the state when it runs, so one run after the running job serves them all). Once it has
// run, a later post runs again: the worker is never left idle with work asked for.
TEST(SerialWorker, AJobRunningAndTwoPostedRunsTheFirstWaitingOneAndDropsTheSecond)
{
    SerialWorker worker;
    RunLog log;
    std::atomic<bool> running{false}, release{false};
    ASSERT_TRUE(worker.Post([&] {
        running = true;
        for (int i = 0; i < 1000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log.Job("running")();
    }));
    ASSERT_TRUE(WaitUntil([&] { return running.load(); })) << "the first job did not start";
    EXPECT_TRUE(worker.Post(log.Job("first waiting")));
    EXPECT_TRUE(worker.Post(log.Job("second waiting")));
    release = true;
    EXPECT_TRUE(WaitUntil([&] { return log.Ran().size() >= 2; })) << "the waiting job did not run";
    PumpFor(200);
    EXPECT_EQ(log.Ran(), (std::vector<std::string>{"running", "first waiting"}));

    EXPECT_TRUE(worker.Post(log.Job("later")));
    EXPECT_TRUE(WaitUntil([&] { return log.Ran().size() >= 3; })) << "a post after the queue emptied did not run";
    PumpFor(100);
    EXPECT_EQ(log.Ran(), (std::vector<std::string>{"running", "first waiting", "later"}));
}
