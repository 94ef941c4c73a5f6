#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/Threads.h"
#include "common/UiThread.h"

// Waits of a UI handler that return at once: what comes after the wait runs later, on the UI
// thread, as an event of whatever loop is running then (the main one, a modal window's, a
// message box's). A handler never waits in a nested loop that it must return from before a
// later handler's work can finish.

// Runs `then` on the UI thread once ms milliseconds have passed (a precise timer: never sooner).
void AfterOnUiThread(int ms, std::function<void()> then);

// Runs the work on a new worker and returns at once. Once the work has ended, and no sooner
// than minimumMs after this call, `then` runs on the UI thread with the work's result. When no
// worker can be started, `then` gets an empty result (T()). The result goes to `then` alone.
template <class T> void WhenWorkerDone(std::function<T()> work, std::function<void(T)> then, int minimumMs = 0)
{
    // Touched on the UI thread only: the worker posts its result there.
    struct Pending
    {
        std::optional<T> result;
        bool timeUp = false;
        std::function<void(T)> then;
        void FinishIfReady()
        {
            if (!result || !timeUp || !then)
                return;
            auto run = std::move(then);
            then = nullptr;
            run(std::move(*result));
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->then = std::move(then);
    AfterOnUiThread(minimumMs, [pending] {
        pending->timeUp = true;
        pending->FinishIfReady();
    });
    const ThreadHandle worker = StartThread([pending, work = std::move(work)]() mutable {
        T value = work();
        PostToUiThread([pending, value = std::move(value)]() mutable {
            pending->result = std::move(value);
            pending->FinishIfReady();
        });
    });
    if (!worker) {
        PostToUiThread([pending] {
            pending->result = T();
            pending->FinishIfReady();
        });
    }
}

// A step of a routine that runs on the UI thread or on a worker. On the UI thread `then` runs
// ms milliseconds later as a posted step (AfterOnUiThread), at once for 0 or less; elsewhere it
// runs in place after the wait DelayPumping makes there (one that the worker's stop ends early).
void StepAfter(int ms, std::function<void()> then);

// The same for a piece of work: on the UI thread it runs on a worker and `then` gets its result
// as a posted step (WhenWorkerDone); elsewhere it runs in place and `then` right after it.
template <class T> void StepWhenDone(std::function<T()> work, std::function<void(T)> then)
{
    if (!IsUiThread()) {
        then(work());
        return;
    }
    WhenWorkerDone<T>(std::move(work), std::move(then));
}
