#pragma once

#include <functional>

#include "platform/toolkit/ToolkitThread.h"

// The program's names for the toolkit's UI-thread routines: one implementation serves both,
// so a worker reaches the UI thread the same way whether it calls the toolkit or not.

// Queues the function to run on the UI thread, after everything posted before it
// from any thread. Dropped when there is no application object.
inline void PostToUiThread(std::function<void()> fn)
{
    PostToToolkit(std::move(fn));
}

// Whether the caller runs on the UI thread (the thread of the application object).
inline bool IsUiThread()
{
    return OnToolkitThread();
}

// Runs the function on the UI thread and returns when it has run: at once when called on the
// UI thread, else the worker waits while the UI thread runs it (the UI thread keeps pumping).
// Without an application object there is no UI thread: the function does not run.
inline void RunOnUiThreadAndWait(const std::function<void()>& fn)
{
    RunOnToolkitAndWait(fn);
}
