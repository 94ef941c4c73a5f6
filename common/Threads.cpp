#include "common/Threads.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/system/EscapedException.h"

namespace {

thread_local WorkerCtl* CurrentWorker = nullptr;

// An exception that leaves a worker would end the whole program: it ends the worker only, and
// each different one is said once on standard error.
void RunGuarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        ReportEscapedException("a worker", std::current_exception());
    }
}

ThreadHandle Launch(std::function<void()> body)
{
    // A stopped worker starts nothing more, even where its procedure forgot to test.
    if (CurrentWorker && CurrentWorker->Stopped())
        return nullptr;
    auto ctl = std::make_shared<WorkerCtl>();
    try {
        std::thread([ctl, body = std::move(body)] {
            CurrentWorker = ctl.get();
            RunGuarded(body);
            ctl->MarkEnded();
            CurrentWorker = nullptr;
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return ctl;
}

} // namespace

void WorkerCtl::Stop()
{
    // The flag first, so no step begins from now on; then the lock, so a step under way is
    // complete when the stop returns.
    m_stop.store(true, std::memory_order_release);
    {
        std::lock_guard guard(m_step);
    }
    std::lock_guard guard(m_waitLock);
    m_wake.notify_all();
}

bool WorkerCtl::Wait(long long ms)
{
    std::unique_lock guard(m_waitLock);
    m_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return Stopped(); });
    return !Stopped();
}

ThreadHandle StartThread(std::function<void()> procedure)
{
    if (!procedure)
        return nullptr;
    return Launch(std::move(procedure));
}

ThreadHandle StartThread(std::function<void(int)> procedure, int parameter)
{
    if (!procedure)
        return nullptr;
    return Launch([procedure = std::move(procedure), parameter] { procedure(parameter); });
}

void KillThread(const ThreadHandle& handle)
{
    if (handle)
        handle->Stop();
}

bool KillThreadZero(const ThreadHandle& handle)
{
    if (!handle)
        return false;
    const bool wasRunning = !handle->Ended() && !handle->Stopped();
    handle->Stop();
    return wasRunning;
}

WorkerCtl* ThisWorker()
{
    return CurrentWorker;
}

bool WorkerStopped()
{
    return CurrentWorker && CurrentWorker->Stopped();
}
