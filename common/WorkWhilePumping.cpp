/*
 * Runs blocking work on a worker while the UI thread keeps dispatching events, then pads the total
 * time up to a minimum; FetchWhilePumping wraps an HTTP GET in it.
 */
#include "common/WorkWhilePumping.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "common/DelayPumping.h"
#include "common/HttpRequest.h"
#include "common/Threads.h"
#include "common/UiThread.h"

void RunWhilePumping(const std::function<void()>& work, int minimumMs)
{
    const auto start = std::chrono::steady_clock::now();
    bool started = false;
    if (IsUiThread()) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The work may refer to the caller's frame: the wait below lasts until it has finished.
        started = StartThread([&work, done] {
            work();
            *done = true;
        }) != nullptr;
        if (started) {
            DelayPumping(minimumMs);
            while (!*done)
                DelayPumping(20);
        }
    }
    // Off the UI thread, or when no worker could start, the work runs on the calling thread.
    if (!started)
        work();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Pads up to minimumMs: with minimumMs 300 and work taking 120 ms, 180 ms more are waited; the
    // worker path has normally met this already.
    if (waited.count() < minimumMs)
        DelayPumping(static_cast<int>(minimumMs - waited.count()));
}

std::string FetchWhilePumping(const std::string& url)
{
    std::string bytes;
    RunWhilePumping([&] { bytes = HttpRequest(url); });
    return bytes;
}
