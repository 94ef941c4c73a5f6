/*
 * Builds each size's hicolor icon folder under the data folder and writes that size's PNG there
 * whole, replacing any earlier one.
 */
#include "platform/system/DesktopIcon.h"

#include <filesystem>

#include "platform/system/DataHome.h"
#include "platform/system/ReplaceFileAtomically.h"

std::string DesktopIconFolder(int size)
{
    const std::string data = DataHomeFolder().string();
    if (data.empty())
        return {};
    const std::string n = std::to_string(size);
    return data + "/icons/hicolor/" + n + "x" + n + "/apps";
}

bool InstallDesktopIcon(const std::string& name, const std::vector<std::pair<int, std::string>>& pngBySize)
{
    // A name with '/' could leave the folder, so it fails every size.
    bool all = !name.empty() && name.find('/') == std::string::npos;
    for (const auto& [size, png] : pngBySize) {
        const std::string folder = DesktopIconFolder(size);
        std::error_code error;
        // Once one write has failed, the next pass returns false before writing; an empty list
        // with a good name gives true.
        if (!all || folder.empty() || png.empty())
            return false;
        std::filesystem::create_directories(folder, error);
        all = ReplaceFileAtomically(std::filesystem::path(folder) / (name + ".png"), png, 0644) && all;
    }
    return all;
}
