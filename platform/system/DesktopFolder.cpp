#include "platform/system/DesktopFolder.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/system/DataHome.h"
#include "platform/system/KnownFile.h"

namespace {

// Far above the dozen lines xdg-user-dirs writes.
constexpr std::uintmax_t MaxUserDirsBytes = 64 * 1024;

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
    const std::string home = UserHomeFolder().string();
    std::optional<std::string> desktop;
    const std::filesystem::path config = ConfigHomeFolder();
    // Kept in a dotfiles folder, the file is often a link: it is followed, but a FIFO in its
    // place is refused rather than waited on.
    std::istringstream file(
        config.empty() ? std::string() : ReadKnownFile(FollowLinks(config / "user-dirs.dirs"), MaxUserDirsBytes).bytes);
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
