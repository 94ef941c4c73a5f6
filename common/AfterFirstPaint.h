#pragma once

#include <functional>

#include "platform/system/WindowHandles.h"

// The start's workers begin once the main window is on the screen: what they load (the sound
// device, the network library), ask for and write then never holds the window's first paint.
//
// HoldUntilFirstPaint(window), on the UI thread before the window shows: from then on, the
// procedures given to AfterFirstPaint wait until the window's first paint has been handled
// and the event loop has turned twice more, and then run on the UI thread in the order they
// were given. A window that shows no paint within two seconds (hidden away, destroyed) lets
// them run all the same. Without a hold, and once the held ones have run, AfterFirstPaint
// runs its procedure at once.
void HoldUntilFirstPaint(WindowHandle window);
void AfterFirstPaint(std::function<void()> procedure);

// AfterFirstPaint of starting the routine on a worker of its own.
void StartThreadAfterFirstPaint(void (*routine)());
