#pragma once

#include <string>
#include <string_view>

#include "platform/system/WindowHandles.h"

class QWidget;

// Show, hide and raise routines over our window handles. Callable from any thread: off the UI
// thread an effect is queued to it and the call returns at once; a query waits for the UI thread,
// so never ask one from inside a worker's step.

// When apply, shows or hides the window; gives whether it is (or, when queued, will be) visible.
bool SetWindowVisible(WindowHandle window, bool visible, bool apply = true);

// On: raises and activates the window and keeps it above others; off: it no longer stays on top.
void SetWindowTopmost(WindowHandle window, bool on);

// Restores a minimised window, shows, raises and activates it, and sets whether it stays on top.
void RestoreAndRaiseWindow(WindowHandle window, bool topmost);

// Raises the widget's window and activates it, unless it takes no focus (the overlays over the
// desktop): Qt would refuse and warn on every try.
void RaiseAndActivate(QWidget* widget);

// The process owning the window (always this one), 0 for a handle that names no window.
long long WindowProcessId(WindowHandle window);

// The window's title as GBK text, at most 255 characters; "" for no window.
std::string GetWindowTextAnsi(WindowHandle window);

// The window's class name (its widget class) as GBK text, at most 255 characters; "" for no window.
std::string GetWindowClassAnsi(WindowHandle window);

// UTF-16LE bytes as text of the code page (936 GBK, 65001 UTF-8); "" when that cannot be done.
std::string WideBytesToAnsi(std::string_view utf16, int codePage = 936);
