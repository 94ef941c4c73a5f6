#pragma once

#include <string>
#include <utility>
#include <vector>

// Puts a program's icon where the desktop's icon theme looks for it:
// $XDG_DATA_HOME/icons/hicolor/<n>x<n>/apps/<name>.png (XDG_DATA_HOME defaults to
// ~/.local/share), one PNG per size, each written whole. True when every one was written.
bool InstallDesktopIcon(const std::string& name, const std::vector<std::pair<int, std::string>>& pngBySize);

// The folder of one size's icons.
std::string DesktopIconFolder(int size);
