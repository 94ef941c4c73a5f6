#include "shell/AppGlobals.h"

#include "platform/toolkit/host/ToolkitWindow.h"

std::atomic<WindowHandle> MainHwnd{0};
std::atomic<int> BackgroundIndex{0};
SharedValue<std::string> BackgroundImage;
std::atomic<int> LyricsFontSize{30};
std::atomic<int> LyricsOn{0};
std::atomic<int> BulletsOn{1};
std::atomic<int> DownloadSoundOn{0};
std::atomic<int> ToastTop{0};

// Never destroyed: detached workers may still call it while the process leaves.
ToolkitWindow& MainWindow = *new ToolkitWindow;
