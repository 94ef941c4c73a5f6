/*
 * Picks the folder the program keeps its files in, trying three sources in turn: an environment
 * override, the executable's own folder when it passes the ownership and permission checks, and a
 * "lumo" folder under the data home. ExecutableFolder and IsPortableFolder supply the middle step;
 * MadeFolder creates the chosen folder.
 */
#include "platform/system/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "platform/system/DataHome.h"
#include "platform/system/KnownFile.h"

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    // The size check keeps "/" itself, so the root folder is never emptied to "".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string MadeFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    // A creation failure is not reported: the path is returned either way.
    std::filesystem::create_directories(folder, ec);
    return WithoutTrailingSlash(folder.string());
}

} // namespace

std::string ExecutableFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return WithoutTrailingSlash(exe.parent_path().string());
}

bool IsPortableFolder(const std::string& folder)
{
    struct stat info
    {
    };
    // stat follows links, so a link to a folder is judged by the folder it reaches.
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           OwnedByUserWithout(info, S_IWGRP | S_IWOTH) && UserMayWrite(info);
}

std::string ProgramFolder()
{
    // A variable that is set but empty counts as unset, so the executable's folder is tried next.
    const char* configured = std::getenv("LUMO_PROGRAM_DIR");
    if (configured && *configured)
        return MadeFolder(configured);
    const std::string exeFolder = ExecutableFolder();
    if (IsPortableFolder(exeFolder))
        return exeFolder;
    const std::filesystem::path data = DataHomeFolder();
    return data.empty() ? std::string() : MadeFolder(data / "lumo");
}
