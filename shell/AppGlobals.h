#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"
#include "platform/system/WindowHandles.h"

class ToolkitWindow;

// The main host window: first the handle read from "句柄", then the window made by start-up.
extern std::atomic<WindowHandle> MainHwnd;

// The built-in background number read from "背景".
extern std::atomic<int> BackgroundIndex;

// The picture of that number (JPEG bytes); empty when the number is outside 0 to 4.
extern SharedValue<std::string> BackgroundImage;

// The desktop-lyrics font size in pixels, from "歌词字号".
extern std::atomic<int> LyricsFontSize;

// Mirror of "歌词": desktop lyrics shown.
extern std::atomic<int> LyricsOn;

// Mirror of "弹幕": bullet comments shown.
extern std::atomic<int> BulletsOn;

// Mirror of "下载提示": play the download-finished sound.
extern std::atomic<int> DownloadSoundOn;

// Mirror of "提示顶边": top of the now-playing tip (0: screen height minus 160).
extern std::atomic<int> ToastTop;

// The main host window object, bound by start-up (built once, never destroyed).
extern ToolkitWindow& MainWindow;
