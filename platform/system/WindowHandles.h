#pragma once

#include <cstdint>

class QWidget;

// Small integer names for the program's host windows. A handle is issued once
// per window and never reused in a run; it stops naming a window as soon as the
// widget is destroyed. 0 names no window.
using WindowHandle = std::int64_t;

// Issues a new handle for a top-level widget (call on the UI thread).
WindowHandle RegisterWindowHandle(QWidget* widget);

// The widget a handle names, or nullptr when it names none (any thread; use the
// pointer on the UI thread only).
QWidget* WidgetOfHandle(WindowHandle handle);

// Whether the handle names a live window (any thread).
bool IsWindow(WindowHandle handle);
