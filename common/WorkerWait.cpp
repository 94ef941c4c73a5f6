/*
 * Starts the work on a worker and pumps the caller's events until it reports done, then returns
 * the value passed through a result both sides share.
 */
#include "common/WorkerWait.h"

#include <atomic>
#include <memory>

#include "common/DelayPumping.h"
#include "common/SharedValue.h"
#include "common/Threads.h"

namespace {

// The result of one worker, handed to the wait that started it alone.
struct WorkerResult
{
    SharedValue<std::string> value;
    std::atomic<bool> done{false};
};

} // namespace

std::string WaitForWorkerPumping(std::function<std::string()> work, int minimumMs)
{
    // Shared with the worker, which still holds it after setting done.
    auto result = std::make_shared<WorkerResult>();
    const ThreadHandle worker = StartThread([result, work = std::move(work)] {
        result->value.Set(work());
        result->done = true;
    });
    // With no worker the wait ends after minimumMs, and Get gives a value nothing has Set.
    if (!worker)
        result->done = true;
    DelayPumping(minimumMs);
    while (!result->done)
        DelayPumping(20);
    return result->value.Get();
}
