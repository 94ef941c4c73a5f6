#pragma once

#include <functional>

// Queues the function to run on the UI thread, after everything posted before it
// from any thread. Dropped when there is no application object.
void PostToUiThread(std::function<void()> fn);

// Whether the caller runs on the UI thread (the thread of the application object).
bool IsUiThread();

// Runs the function on the UI thread and returns when it has run: at once when called on the
// UI thread, else the worker waits while the UI thread runs it (the UI thread keeps pumping).
void RunOnUiThreadAndWait(std::function<void()> fn);
