#include "platform/system/ReplaceFileAtomically.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex FaultLock;
ReplaceFileFault Fault;

ReplaceFileFault CurrentFault()
{
    std::lock_guard guard(FaultLock);
    return Fault;
}

// budget: how many bytes the disk still takes (-1 no limit), shared by a file's pieces.
bool WriteAll(int fd, std::string_view bytes, long long& budget)
{
    while (!bytes.empty()) {
        if (budget == 0) {
            errno = ENOSPC;
            return false;
        }
        const size_t chunk = budget < 0 ? bytes.size() : std::min(bytes.size(), static_cast<size_t>(budget));
        const ssize_t n = ::write(fd, bytes.data(), chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
        if (budget > 0)
            budget -= n;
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
    const ReplaceFileFault fault = CurrentFault();
    long long budget = fault.failAfterBytes;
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
                         produce([fd, &budget](std::string_view piece) { return WriteAll(fd, piece, budget); }) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || fault.failRename || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void InjectReplaceFileFault(const ReplaceFileFault& fault)
{
    std::lock_guard guard(FaultLock);
    Fault = fault;
}

void ClearReplaceFileFault()
{
    InjectReplaceFileFault({});
}
