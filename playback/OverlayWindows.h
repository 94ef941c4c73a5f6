#pragma once

#include <atomic>

#include "platform/system/WindowHandles.h"

// The program's windows on the desktop besides the main window: the bullet-comment band
// along the top, the now-playing tip at the right edge and the desktop-lyrics line.

// The band's host window; owner of the bullet-scroll timer.
extern std::atomic<WindowHandle> BulletHwnd;

// The tip's host window.
extern std::atomic<WindowHandle> ToastHwnd;

// The desktop-lyrics window.
extern std::atomic<WindowHandle> LyricsHwnd;
