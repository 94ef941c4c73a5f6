#include "common/FetchWhilePumping.h"

#include "common/HttpRequest.h"
#include "common/UiThread.h"
#include "common/WorkerWait.h"

std::string FetchWhilePumping(const std::string& url)
{
    if (!IsUiThread())
        return HttpRequest(url);
    return WaitForWorkerPumping([url] { return HttpRequest(url); });
}
