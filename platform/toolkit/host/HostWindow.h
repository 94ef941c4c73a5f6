#pragma once

#include <climits>
#include <string>

#include "platform/system/WindowHandles.h"

// How a new host window is made.
struct HostWindowOptions
{
    std::string title{}; // window title (GBK): the taskbar and window list show it
    int x = INT_MIN;     // INT_MIN: centred in the work area
    int y = INT_MIN;
    int width = 380;
    int height = 250;
    WindowHandle owner = 0;  // stays above its owner
    bool sizable = false;    // a sizing border
    bool toolWindow = false; // no taskbar button
    bool topmost = false;    // above other windows
};

// Makes a frameless host window, registers its handle and returns it; it is not
// shown yet. Any thread (runs on the UI thread). 0 without a QApplication.
WindowHandle CreateHostWindow(const HostWindowOptions& options = {});

// Asks a host window to close, as a click on its close button would after its
// handler: the close event runs, then the window goes away. Queued; any thread.
bool PostCloseWindow(WindowHandle window);
