/*
 * Finds the user's home, data and configuration folders, taking the environment first and the
 * password database for the home. AbsoluteVariable takes a variable only when its value starts
 * with '/', so an unset, empty or relative value counts as absent. Below returns such a variable
 * when there is one, else its fixed subfolder under the home, and stays empty without a home.
 */
#include "platform/system/DataHome.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

std::filesystem::path AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path PasswordDatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::filesystem::path Below(const char* variable, const char* underHome)
{
    std::filesystem::path folder = AbsoluteVariable(variable);
    if (!folder.empty())
        return folder;
    const std::filesystem::path home = UserHomeFolder();
    return home.empty() ? home : home / underHome;
}

} // namespace

std::filesystem::path UserHomeFolder()
{
    std::filesystem::path home = AbsoluteVariable("HOME");
    if (home.empty())
        home = PasswordDatabaseHome();
    std::string text = home.string();
    // Trailing slashes go but a lone root stays: "/home/a//" becomes "/home/a", "/" stays "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::filesystem::path DataHomeFolder()
{
    return Below("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path ConfigHomeFolder()
{
    return Below("XDG_CONFIG_HOME", ".config");
}
