/*
 * Replaces a file by writing a hidden, marked temporary in the same folder, flushing it and
 * renaming it over the target. The same name scheme lets stale temporaries be found later, for one
 * target or a whole folder. A process-wide fault can cap the bytes written or fail the rename;
 * each replace reads it once at its start.
 */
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

// Guards Fault, which any thread may set while others are replacing files.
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
    // Example with a budget of 10 and 25 bytes: 10 are written and the budget drops to 0. The next
    // turn fails with ENOSPC, as a full disk would. A negative budget never changes, so it never
    // limits.
    while (!bytes.empty()) {
        if (budget == 0) {
            errno = ENOSPC;
            return false;
        }
        const size_t chunk = budget < 0 ? bytes.size() : std::min(bytes.size(), static_cast<size_t>(budget));
        const ssize_t n = ::write(fd, bytes.data(), chunk);
        // A write interrupted before writing anything is retried. Any other failure, or a
        // zero-byte write, ends with false and leaves errno from write.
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

// A temporary name: ".", the target's name, Mark and mkstemp's six characters. The target's
// name is cut so that even beside a name of the longest length a folder allows it still fits.
constexpr std::size_t MaxName = 255, RandomPart = 6;
constexpr std::string_view Mark = ".lumo-tmp-";
static_assert(TemporaryNameExtraBytes == 1 + Mark.size() + RandomPart);

std::string TemporaryStem(const std::filesystem::path& target)
{
    std::string name = target.filename().string();
    // 255 − 17 leaves 238 bytes. A 300-byte name is cut to 238, so "." plus 238 plus the 10-byte
    // mark plus the 6 random characters is exactly 255.
    if (name.size() > MaxName - TemporaryNameExtraBytes)
        name.resize(MaxName - TemporaryNameExtraBytes);
    return "." + name + std::string(Mark);
}

bool EndsInRandomPart(std::string_view name)
{
    return name.size() >= RandomPart && std::all_of(name.end() - RandomPart, name.end(),
                                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool IsTemporaryOf(const std::string& name, const std::string& stem)
{
    // The length test is exact: the name must be the stem followed by exactly six letters or
    // digits, as mkstemp makes them.
    return name.size() == stem.size() + RandomPart && name.starts_with(stem) && EndsInRandomPart(name);
}

void RemoveInFolder(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& isStale)
{
    std::error_code ec;
    // A target with no folder part has an empty parent_path, which means the current folder. If
    // the folder cannot be opened, the loop runs no times.
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        std::error_code entryError;
        // The name is tested first, so only marked names cost a file-type lookup. Anything that is
        // not a regular file is left in place.
        if (isStale(entry.path().filename().string()) && entry.is_regular_file(entryError))
            std::filesystem::remove(entry.path(), entryError);
    }
}

} // namespace

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode)
{
    // The string_view is captured by value. This is sound only because the producer runs within
    // this call.
    return ReplaceFileAtomically(
        target, [bytes](const FilePieceWriter& write) { return write(bytes); }, mode);
}

bool ReplaceFileAtomically(const std::filesystem::path& target,
                           const std::function<bool(const FilePieceWriter&)>& produce, unsigned mode)
{
    // A path such as "dir/" has no file name to build a temporary from, so it is refused before
    // anything is created.
    if (target.empty() || !target.has_filename())
        return false;
    // The fault is copied once, so a fault injected midway does not change this replace. The
    // budget is shared by every piece that produce writes.
    const ReplaceFileFault fault = CurrentFault();
    long long budget = fault.failAfterBytes;
    std::string temp = (target.parent_path() / TemporaryStem(target)).string() + "XXXXXX";
    // mkstemp replaces the trailing XXXXXX in place and creates the file exclusively, so two
    // replaces of one target never share a temporary.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // Each step runs only if the one before succeeded. The mode is set before any content arrives,
    // and fsync makes the bytes durable before the rename can expose them.
    const bool written = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 &&
                         produce([fd, &budget](std::string_view piece) { return WriteAll(fd, piece, budget); }) &&
                         ::fsync(fd) == 0;
    // Close runs even after a failed write, so the descriptor is never leaked.
    const bool closed = ::close(fd) == 0;
    // On any failure the temporary is unlinked and the target is untouched. rename swaps the name
    // in one step because the temporary lives in the same folder.
    if (!written || !closed || fault.failRename || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool IsReplaceTemporaryName(std::string_view name)
{
    const std::size_t tail = Mark.size() + RandomPart;
    // With ".Collection.lumo-tmp-a1B2c3" (27 bytes), tail is 16, so the mark is looked for at
    // offset 11. Requiring more than 17 bytes means at least one character of a target name comes
    // before the mark.
    return name.size() > tail + 1 && name.front() == '.' && name.substr(name.size() - tail, Mark.size()) == Mark &&
           EndsInRandomPart(name);
}

void RemoveStaleTemporaries(const std::filesystem::path& target)
{
    if (target.empty() || !target.has_filename())
        return;
    const std::string stem = TemporaryStem(target);
    RemoveInFolder(target.parent_path(), [&stem](const std::string& name) { return IsTemporaryOf(name, stem); });
}

void RemoveStaleTemporariesIn(const std::filesystem::path& folder)
{
    if (!folder.empty())
        RemoveInFolder(folder, [](const std::string& name) { return IsReplaceTemporaryName(name); });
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
