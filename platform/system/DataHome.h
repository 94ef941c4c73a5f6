#pragma once

#include <filesystem>

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path DataHomeFolder();
