#pragma once

#include <filesystem>

// The user's home folder: $HOME when it is an absolute path, else the home the password
// database gives the user; empty when neither does. Never a shared folder in their place:
// what the program keeps there (the key, the settings) is the user's alone.
std::filesystem::path UserHomeFolder();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share;
// empty without a home folder.
std::filesystem::path DataHomeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; empty without a home folder.
std::filesystem::path ConfigHomeFolder();
