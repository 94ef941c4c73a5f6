/*
 * Tests the worker-thread layer. StartThread runs a callable on a worker and hands back a handle,
 * which KillThread and KillThreadZero use to stop it. Inside the body, WorkerStopped checks for a
 * stop, and WorkerStep runs a step that a stop cannot cut in half. A loopback server that holds
 * its reply until released shows that a stop returns while the worker is still blocked, and that
 * the worker's later step then never runs. Other tests cover null and ended handles, passing
 * arguments, a stopped worker starting another, and how exceptions are reported on stderr.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ios>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "common/DelayPumping.h"
#include "common/Threads.h"
#include "tests/support/Wait.h"

namespace {

// A loopback server whose one route answers only once the test lets it (or after 20 s): what
// a stop does not wait for shows on any machine, however slowly the test goes on.
class SlowServer
{
  public:
    SlowServer()
    {
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::unique_lock lock(m_lock);
                // The predicate ends the wait once Release has run and ignores spurious wakeups.
                // The 20 s cap keeps a test that never releases from holding the server and its
                // join indefinitely.
                m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_release; });
            }
            res.set_content("late", "text/plain");
            // This is atomic because the server's thread sets it while the test thread reads it.
            m_replied = true;
        });
        // The server binds before listening so the port is known; the loop below keeps the
        // client's request from racing the listener's start.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowServer()
    {
        // This must run before stop, or a handler still waiting would keep join blocked until the
        // 20 s timeout.
        Release();
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }
    bool Replied() const { return m_replied; }
    // Lets the route answer.
    void Release()
    {
        {
            std::lock_guard lock(m_lock);
            m_release = true;
        }
        m_released.notify_all();
    }

  private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_replied{false};
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_release = false;
};

} // namespace

TEST(Threads, StopOfWorkerBlockedInRequestReturnsAtOnceAndDropsItsEffect)
{
    SlowServer server;
    std::atomic<bool> requesting{false};
    std::atomic<int> shared{0};
    std::atomic<bool> stepRan{false};
    ThreadHandle worker = StartThread([&] {
        httplib::Client client("127.0.0.1", server.Port());
        requesting = true;
        auto reply = client.Get("/slow");
        // The kill arrives while Get is blocked, so once the reply comes this returns before any
        // step.
        if (WorkerStopped())
            return;
        // A reply would give 1 and a failure 2; the test expects shared to stay 0.
        stepRan = WorkerStep([&] { shared = reply ? 1 : 2; });
    });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(WaitUntil([&] { return requesting.load(); }));

    KillThread(worker);
    // Replied is still false here, so KillThread returned without waiting for the request.
    EXPECT_FALSE(server.Replied()) << "the stop waited for the blocked request";

    server.Release();
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }));
    // The request really completed, yet its effect was dropped.
    EXPECT_TRUE(server.Replied());
    EXPECT_EQ(shared, 0);
    EXPECT_FALSE(stepRan);
}

// A step that has begun is complete when the stop returns; the next one never runs.
TEST(Threads, StepIsWholeAgainstStop)
{
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    std::atomic<bool> inStep{false};
    ThreadHandle worker = StartThread([&] {
        WorkerStep([&] {
            inStep = true;
            // Sleeping holds the step open across the stop, so first being 1 right after
            // KillThread shows the stop waited for the step.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            first = 1;
        });
        WorkerStep([&] { second = 1; });
    });
    ASSERT_TRUE(WaitUntil([&] { return inStep.load(); }));
    KillThread(worker);
    EXPECT_EQ(first, 1);
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }));
    EXPECT_EQ(second, 0);
}

TEST(Threads, HandlesAndParameters)
{
    KillThread(nullptr);
    EXPECT_FALSE(KillThreadZero(nullptr));

    std::atomic<int> got{0};
    ThreadHandle finished = StartThread([&](int n) { got = n; }, 7);
    ASSERT_TRUE(WaitUntil([&] { return finished->Ended(); }));
    EXPECT_EQ(got, 7);
    EXPECT_FALSE(KillThreadZero(finished)) << "an ended worker is not a running one";

    // This would block for a minute; ending within 2000 ms shows that the stop interrupts it.
    ThreadHandle waiting = StartThread([] { DelayPumping(60000); });
    EXPECT_TRUE(KillThreadZero(waiting));
    EXPECT_FALSE(KillThreadZero(waiting)) << "already stopped";
    // The stop wakes the worker's wait.
    EXPECT_TRUE(WaitUntil([&] { return waiting->Ended(); }, 2000));

    // A stopped worker cannot start another.
    std::atomic<bool> startedLate{false};
    std::atomic<bool> asked{false};
    ThreadHandle stopping = StartThread([&] {
        DelayPumping(60000);
        // The stop wakes DelayPumping early, and StartThread called from the stopped worker gives
        // null.
        startedLate = StartThread([] {}) != nullptr;
        asked = true;
    });
    KillThread(stopping);
    ASSERT_TRUE(WaitUntil([&] { return asked.load(); }, 2000));
    EXPECT_FALSE(startedLate);

    // Off a worker a step simply runs.
    EXPECT_EQ(ThisWorker(), nullptr);
    bool ran = false;
    EXPECT_TRUE(WorkerStep([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(Threads, AnExceptionEndsItsWorkerOnlyAndIsSaidOnce)
{
    testing::internal::CaptureStderr();
    std::vector<ThreadHandle> workers;
    for (int i = 0; i < 3; ++i)
        workers.push_back(StartThread([] { throw std::ios_base::failure("basic_filebuf::underflow"); }));
    // A non-std exception is expected to be reported as an unknown exception.
    workers.push_back(StartThread([] { throw 7; }));
    for (const ThreadHandle& worker : workers)
        ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }));
    const std::string said = testing::internal::GetCapturedStderr();
    auto count = [&](const std::string& line) {
        int n = 0;
        // The search resumes at at + 1, so overlapping matches are counted too.
        for (std::size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("lumo: a worker ended on an error: basic_filebuf::underflow: iostream error\n"), 1) << said;
    EXPECT_EQ(count("lumo: a worker ended on an error: an unknown exception\n"), 1) << said;
    // Three identical failures and one unknown exception give exactly two lines, so repeats are
    // reported once.
    EXPECT_EQ(count("lumo:"), 2) << said;
}
