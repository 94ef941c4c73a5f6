#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"

// State the main window's builder sets up for the pages that use it.

// The main window's title at start ("LUMO流萤"); every now-playing caption starts with it.
extern SharedValue<std::string> BaseCaption;

// The hot chart on show (0: none).
extern std::atomic<int> HotRankMode;

// The channel page on show, from 1.
extern std::atomic<int> ChannelPage;

// 1 while no station start is under way, so a tile click may start one.
extern std::atomic<int> StationIdle;
