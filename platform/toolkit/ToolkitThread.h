#pragma once

#include <functional>

// The toolkit's widgets live on the UI thread (the QApplication's thread). These
// routines let any thread reach it; they are the toolkit's own, so the layer does
// not depend on the program's common services.

// Whether the caller runs on the UI thread (false before QApplication exists).
bool OnToolkitThread();

// Queues the function to run on the UI thread, after everything queued before it.
// Without a QApplication the function is dropped.
void PostToToolkit(std::function<void()> fn);

// Runs the function on the UI thread and returns when it is done: at once when
// called on the UI thread, otherwise queued while the caller blocks. Without a
// QApplication there is no UI thread and the function does not run: what it does
// (make widgets, touch a tray icon) needs one, and a worker that outlives the
// application must not run it on itself.
void RunOnToolkitAndWait(const std::function<void()>& fn);
