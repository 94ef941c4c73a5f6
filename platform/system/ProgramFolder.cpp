#include "platform/system/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "platform/system/DataHome.h"

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string MadeFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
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

std::string ProgramFolder()
{
    const char* configured = std::getenv("LUMO_PROGRAM_DIR");
    if (configured && *configured)
        return MadeFolder(configured);
    const std::string exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && ::access(exeFolder.c_str(), W_OK) == 0)
        return exeFolder;
    return MadeFolder(DataHomeFolder() / "lumo");
}
