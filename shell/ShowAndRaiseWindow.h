#pragma once

// Restores, shows and raises the main host window (MainHwnd) and leaves it not on top.
// A handle that names no window of this process changes nothing.
void ShowAndRaiseWindow();
