#pragma once

#include <string>

// The first step of the start: MainHwnd from "句柄", the revival of that window (only ever a
// window of this process), then the guard. False when another copy runs: this one must end.
bool ActivateRunningInstance();

// Claims the single instance for the name (empty: the executable's path). When another copy
// holds it, asks that copy to come forward (when activate) and gives false; no window of ours
// exists then. Otherwise listens for later starts, which raise the main window, and gives true.
// The message flag is accepted for the callers' sake; no message is shown.
bool SingleInstanceGuard(const std::string& name, bool showMessage, bool activate);
