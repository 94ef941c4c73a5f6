#include "platform/system/ReplaceFileAtomically.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <system_error>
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

// The start of the target's temporary names: the target's name cut so that even beside a name
// of the longest length a folder allows the temporary name still fits, and a dot.
constexpr std::size_t MaxName = 255, Suffix = 7;

std::string TemporaryStem(const std::filesystem::path& target)
{
    std::string name = target.filename().string();
    if (name.size() > MaxName - Suffix)
        name.resize(MaxName - Suffix);
    return name + ".";
}

// mkstemp's six characters after the stem.
bool IsTemporaryOf(const std::string& name, const std::string& stem)
{
    if (name.size() != stem.size() + Suffix - 1 || !name.starts_with(stem))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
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
    std::string temp = (target.parent_path() / TemporaryStem(target)).string() + "XXXXXX";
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

void RemoveStaleTemporaries(const std::filesystem::path& target)
{
    if (target.empty() || !target.has_filename())
        return;
    const std::string stem = TemporaryStem(target);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code entryError;
        if (IsTemporaryOf(entry.path().filename().string(), stem) && entry.is_regular_file(entryError))
            std::filesystem::remove(entry.path(), entryError);
    }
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
