#pragma once

#include <functional>
#include <string>

#include "platform/system/WindowHandles.h"

// Starts (or restarts with the new period and procedure) the timer of that name on the window.
// Callable from any thread; the procedure always runs on the UI thread. Does nothing and gives
// false when the window does not exist or the caller is a stopped worker. A destroyed window
// stops its timers.
bool SetWindowTimer(WindowHandle window, const std::string& name, int periodMs, std::function<void()> procedure);

// Stops the timer of that name on the window; false when the window or the timer does not exist.
bool StopWindowTimer(WindowHandle window, const std::string& name);

// Whether a timer of that name runs on the window (any thread).
bool WindowTimerRunning(WindowHandle window, const std::string& name);

// The period of that running timer in milliseconds, 0 when it does not run (any thread).
int WindowTimerPeriod(WindowHandle window, const std::string& name);

// From now on no timer starts: SetWindowTimer does nothing and gives false, and starts already
// posted from workers are dropped. The exit calls it. Any thread.
void RefuseWindowTimerStarts();
