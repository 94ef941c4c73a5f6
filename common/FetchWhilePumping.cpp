/*
 * Runs one capped plain GET, in place off the UI thread, otherwise through WaitForWorkerPumping.
 */
#include "common/FetchWhilePumping.h"

#include "common/HttpRequest.h"
#include "common/UiThread.h"
#include "common/WorkerWait.h"

std::string FetchWhilePumping(const std::string& url, long long maxBodyBytes)
{
    // Captures the URL and the cap by value, so a worker owns its own copies.
    const auto fetch = [url, maxBodyBytes] {
        return HttpRequest(url, 0, "", nullptr, nullptr, nullptr, nullptr, false, nullptr, "", maxBodyBytes);
    };
    if (!IsUiThread())
        return fetch();
    return WaitForWorkerPumping(fetch);
}
