#include "platform/system/DesktopFolder.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

std::string Home()
{
    const char* home = std::getenv("HOME");
    std::string path = home ? home : "";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ConfigHome(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    return home + "/.config";
}

// A value of the file: "$HOME/Path" or "/Path" in double quotes, with backslash escapes.
std::optional<std::string> UserDirValue(std::string_view value, const std::string& home)
{
    if (value.size() < 2 || value.front() != '"')
        return std::nullopt;
    std::string path;
    size_t i = 1;
    for (; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        path.push_back(value[i]);
    }
    if (i >= value.size())
        return std::nullopt;
    constexpr std::string_view homeVariable = "$HOME";
    if (path.compare(0, homeVariable.size(), homeVariable) == 0 &&
        (path.size() == homeVariable.size() || path[homeVariable.size()] == '/')) {
        if (home.empty())
            return std::nullopt;
        path = home + path.substr(homeVariable.size());
    } else if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string DesktopFolder()
{
    const std::string home = Home();
    std::optional<std::string> desktop;
    std::ifstream file(ConfigHome(home) + "/user-dirs.dirs");
    constexpr std::string_view key = "XDG_DESKTOP_DIR=";
    for (std::string line; std::getline(file, line);) {
        std::string_view text(line);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (text.substr(0, key.size()) != key)
            continue;
        // Like the shell that sources the file: the last valid line holds.
        if (auto value = UserDirValue(text.substr(key.size()), home))
            desktop = std::move(value);
    }
    if (desktop)
        return *desktop;
    return home.empty() ? std::string() : home + "/Desktop";
}
