#include "playback/OverlayWindows.h"

std::atomic<WindowHandle> BulletHwnd{0};
std::atomic<WindowHandle> ToastHwnd{0};
std::atomic<WindowHandle> LyricsHwnd{0};
