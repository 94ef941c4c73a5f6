#include "platform/system/ReplaceFileAtomically.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode)
{
    return ReplaceFileAtomically(
        target, [bytes](const FilePieceWriter& write) { return write(bytes); }, mode);
}

bool ReplaceFileAtomically(const std::filesystem::path& target,
                           const std::function<bool(const FilePieceWriter&)>& produce, unsigned mode)
{
    if (target.empty() || !target.has_filename())
        return false;
    // The target's name with mkstemp's six characters, cut so that even beside a name of the
    // longest length a folder allows the temporary name still fits.
    constexpr std::size_t MaxName = 255, Suffix = 7;
    std::string name = target.filename().string();
    if (name.size() > MaxName - Suffix)
        name.resize(MaxName - Suffix);
    std::string temp = (target.parent_path() / name).string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 &&
                         produce([fd](std::string_view piece) { return WriteAll(fd, piece); }) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
