/*
 * Defines the shared state. The atomic values are read and written by both the UI thread and the
 * workers.
 */
#include "shell/MainWindowState.h"

SharedValue<std::string> BaseCaption;
std::atomic<int> HotRankMode{0};
std::atomic<int> ChannelPage{1};
std::atomic<int> StationIdle{0};
