#include "platform/system/MoveFileTo.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

bool MoveFileTo(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: a hard link fails the same way on a taken name.
    if (::link(source.c_str(), destination.c_str()) != 0)
        return false;
    ::unlink(source.c_str());
    return true;
}

std::filesystem::path NumberedFileName(const std::filesystem::path& target, int n)
{
    std::filesystem::path other = target;
    other.replace_filename(target.stem().string() + "(" + std::to_string(n) + ")" + target.extension().string());
    return other;
}

std::filesystem::path MoveFileToFreeName(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    // Each try is one no-replace move, so a name taken meanwhile is skipped, never overwritten.
    for (int n = 1; n <= 99; ++n) {
        const std::filesystem::path name = n == 1 ? destination : NumberedFileName(destination, n);
        if (MoveFileTo(source, name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}
