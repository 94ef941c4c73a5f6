#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One worker's stop request and step lock. A stop is cooperative: it never waits
// for the worker, it only makes sure that none of the worker's later effects happen.
class WorkerCtl
{
  public:
    // Sets the stop request, waits out a step under way (never a blocking call) and wakes the worker's wait.
    void Stop();

    // Whether the stop request has been set; it is never cleared.
    bool Stopped() const { return m_stop.load(std::memory_order_acquire); }

    // Whether the worker's procedure has returned.
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }

    // Runs a short, non-blocking effect as one step against a stop: false (not run) once stopped.
    template <class F> bool Step(F&& effect)
    {
        std::lock_guard guard(m_step);
        if (Stopped())
            return false;
        std::forward<F>(effect)();
        return true;
    }

    // Sleeps up to ms milliseconds, woken early by a stop; true when not stopped.
    bool Wait(long long ms);

    // Marks the procedure as returned (called by the thread wrapper).
    void MarkEnded() { m_ended.store(true, std::memory_order_release); }

  private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::recursive_mutex m_step; // recursive: a step's effect may call routines that take steps themselves
    std::mutex m_waitLock;
    std::condition_variable m_wake;
};

// A worker's identity; a null handle is the "0" handle (no worker).
using ThreadHandle = std::shared_ptr<WorkerCtl>;

// Starts a detached worker running the procedure once; null when no thread could be made
// or when the caller is a stopped worker.
ThreadHandle StartThread(std::function<void()> procedure);

// Starts a detached worker running the procedure with the parameter; null when no thread could be made.
ThreadHandle StartThread(std::function<void(int)> procedure, int parameter);

// Stops a worker cooperatively and returns at once; a null or ended handle is accepted.
void KillThread(const ThreadHandle& handle);

// The same stop; true when a running, not yet stopped worker was stopped.
bool KillThreadZero(const ThreadHandle& handle);

// The calling worker's control, nullptr on the UI thread and on threads not started by StartThread.
WorkerCtl* ThisWorker();

// Whether the calling worker has been told to stop (false off a worker).
bool WorkerStopped();

// Runs the effect as one step against a stop of the calling worker: false (effect not run)
// when the worker is stopped. Off a worker (the UI thread) the effect simply runs.
template <class F> bool WorkerStep(F&& effect)
{
    if (WorkerCtl* worker = ThisWorker())
        return worker->Step(std::forward<F>(effect));
    std::forward<F>(effect)();
    return true;
}
