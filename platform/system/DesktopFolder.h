#pragma once

#include <string>

// The user's desktop folder (UTF-8, no trailing slash): XDG_DESKTOP_DIR of xdg-user-dirs, read
// from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Desktop; "" without a home.
// The folder may not exist.
std::string DesktopFolder();
