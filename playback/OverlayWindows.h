#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"
#include "common/Threads.h"
#include "platform/system/WindowHandles.h"

class Label;
class NewObj;
class ToolkitWindow;

// The program's windows on the desktop besides the main window: the bullet-comment band
// along the top, the now-playing tip at the right edge and the desktop-lyrics line.

// The band's host window; owner of the bullet-scroll timer.
extern std::atomic<WindowHandle> BulletHwnd;
// The band's toolkit window.
extern ToolkitWindow BulletWindow;

// The tip's host window and toolkit window.
extern std::atomic<WindowHandle> ToastHwnd;
extern ToolkitWindow ToastWindow;
// The round cover on the tip: the program icon, then the song's cover.
extern NewObj ToastCover;
// The tip's labels: [0] the heading "当前歌曲", [1] the song title.
extern Label ToastLabels[2];
// The worker running ShowNowPlayingToast.
extern SharedValue<ThreadHandle> ToastThread;

// The desktop-lyrics window.
extern std::atomic<WindowHandle> LyricsHwnd;

// The primary screen's size in pixels, kept up to date for the workers.
extern std::atomic<int> ScreenWidth;
extern std::atomic<int> ScreenHeight;

// Makes the band, the tip and the lyrics window from the settings (UI thread).
void BuildOverlayWindows();

// BuildOverlayWindows, then the program's loop: returns once the tip and then the band
// have been destroyed (at exit).
void CreateOverlayWindows();

// Worker body: the tip slides in at the right edge with the current title, rests 3 s and
// slides out; a stop ends it where it stands.
void ShowNowPlayingToast();

// The tip's move event: remembers a new top in "提示顶边".
void SaveToastTop();

// The lyrics window's creation event: keeps its handle.
void OnLyricsWindowCreated();
