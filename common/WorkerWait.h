#pragma once

#include <functional>
#include <string>

// Runs the work on a new worker and waits for it, at least minimumMs, while dispatching the
// calling thread's events (DelayPumping): a handler that needs a reply keeps the window alive.
// Gives the work's result, "" when no worker could be started. Only this call reads the result.
std::string WaitForWorkerPumping(std::function<std::string()> work, int minimumMs = 0);
