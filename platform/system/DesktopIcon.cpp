#include "platform/system/DesktopIcon.h"

#include <cstdlib>
#include <filesystem>

#include "platform/system/ReplaceFileAtomically.h"

namespace {

std::string DataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.local/share" : std::string();
}

} // namespace

std::string DesktopIconFolder(int size)
{
    const std::string data = DataHome();
    if (data.empty())
        return {};
    const std::string n = std::to_string(size);
    return data + "/icons/hicolor/" + n + "x" + n + "/apps";
}

bool InstallDesktopIcon(const std::string& name, const std::vector<std::pair<int, std::string>>& pngBySize)
{
    bool all = !name.empty() && name.find('/') == std::string::npos;
    for (const auto& [size, png] : pngBySize) {
        const std::string folder = DesktopIconFolder(size);
        std::error_code error;
        if (!all || folder.empty() || png.empty())
            return false;
        std::filesystem::create_directories(folder, error);
        all = ReplaceFileAtomically(std::filesystem::path(folder) / (name + ".png"), png, 0644) && all;
    }
    return all;
}
