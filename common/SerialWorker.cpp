#include "common/SerialWorker.h"

#include <condition_variable>
#include <mutex>

#include "common/Threads.h"

struct SerialWorker::Queue
{
    std::mutex lock;
    std::condition_variable queued;
    std::function<void()> waiting; // the job not yet started, if any
    bool started = false;
};

SerialWorker::SerialWorker() : m_queue(std::make_shared<Queue>())
{
}

bool SerialWorker::Post(std::function<void()> job)
{
    Queue& q = *m_queue;
    std::lock_guard guard(q.lock);
    if (q.waiting)
        return true;
    if (!q.started) {
        // A worker of StartThread's, so that its jobs take steps and read stops as any worker's do.
        const ThreadHandle thread = StartThread([queue = m_queue] {
            for (;;) {
                std::function<void()> next;
                {
                    std::unique_lock wait(queue->lock);
                    queue->queued.wait(wait, [&] { return bool(queue->waiting); });
                    next = std::move(queue->waiting);
                    queue->waiting = nullptr;
                }
                next();
            }
        });
        if (!thread)
            return false;
        q.started = true;
    }
    q.waiting = std::move(job);
    q.queued.notify_one();
    return true;
}
