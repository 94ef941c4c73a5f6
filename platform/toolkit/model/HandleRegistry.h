#pragma once

#include <memory>

#include "platform/system/WindowHandles.h"
#include "platform/toolkit/model/ToolkitTypes.h"

class ControlState;
class ControlView;
class WindowState;

// The one registry of what the toolkit's handles name: a host window's state (by its window
// handle, issued by platform/system) and a control's state (by its engine handle, issued here
// far above the window handles). Any thread; a state found stays alive while it is held.

// Registers a new control under a handle of its own and answers the handle.
EngineHandle RegisterControl(const std::shared_ptr<ControlState>& state);
// The live control a handle names, or null.
std::shared_ptr<ControlState> FindControl(EngineHandle handle);
// Forgets a control (it has been destroyed).
void UnregisterControl(EngineHandle handle);

// Registers a host window's state under its window handle, with the root view of its controls
// (UI thread; the view is the host's and goes with it).
void RegisterHostWindow(WindowHandle handle, const std::shared_ptr<WindowState>& state, ControlView* root);
// The host window a handle names, or null (none, or a window that is no host).
std::shared_ptr<WindowState> FindHostWindow(WindowHandle handle);
// Forgets a host window (its widget has gone).
void UnregisterHostWindow(WindowHandle handle);

// The view new children of the parent go into (UI thread): a control's view or the
// root of a host window's controls; null while it has none.
ControlView* ParentViewOf(EngineHandle parent);
