/*
 * Opens and reads files in known places only when they are regular files reached without a link,
 * and judges ownership and write permission from stat bits. OpenKnownFile is the one gate:
 * ReadKnownFile maps its errno onto an outcome, and FollowLinks resolves a path's end links
 * beforehand for callers that accept a link there. The permission checks compare against the
 * effective user and groups.
 */
#include "platform/system/KnownFile.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool InGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    // A count of 0 only asks how many supplementary groups there are.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // Only the entries the second call filled are scanned; -1 scans none.
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    }
    return false;
}

} // namespace

int OpenKnownFile(int dirfd, const char* name, struct stat& info)
{
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer; O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    const bool looked = ::fstat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        // errno is saved before close, which may change it: EINVAL for anything not regular,
        // fstat's own error otherwise.
        const int error = looked ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that they look like any other.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

KnownFileBytes ReadKnownFile(int dirfd, const char* name, std::uintmax_t maxBytes)
{
    KnownFileBytes file;
    const int fd = OpenKnownFile(dirfd, name, file.info);
    if (fd < 0) {
        // O_NOFOLLOW answers ELOOP for a link; a folder opened read-only is refused as not regular.
        file.outcome = errno == ENOENT ? KnownFileOutcome::Missing
                       : errno == ELOOP || errno == EINVAL || errno == ENXIO || errno == EISDIR
                           ? KnownFileOutcome::Refused
                           : KnownFileOutcome::Failed;
        return file;
    }
    file.outcome = KnownFileOutcome::Read;
    // A file already over the limit skips the read loop.
    if (static_cast<std::uintmax_t>(file.info.st_size) > maxBytes)
        file.outcome = KnownFileOutcome::TooLarge;
    char piece[65536];
    while (file.outcome == KnownFileOutcome::Read) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0)
            file.outcome = KnownFileOutcome::Failed;
        else if (file.bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            file.outcome = KnownFileOutcome::TooLarge; // it grew past the limit meanwhile
        else
            file.bytes.append(piece, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Bytes reach the caller only for a whole read, never in part.
    if (file.outcome != KnownFileOutcome::Read)
        file.bytes.clear();
    return file;
}

KnownFileBytes ReadKnownFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    // An empty path is Missing without any system call.
    if (path.empty()) {
        KnownFileBytes none;
        none.outcome = KnownFileOutcome::Missing;
        return none;
    }
    return ReadKnownFile(AT_FDCWD, path.c_str(), maxBytes);
}

std::filesystem::path FollowLinks(const std::filesystem::path& path)
{
    std::filesystem::path at = path;
    // The kernel's own limit on links in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info
        {
        };
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec)
            return at;
        // A relative target resolves against the link's folder: /a/b pointing at ../c gives /c.
        at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
    }
    // Forty links in a row are taken for a loop.
    return {};
}

bool UserMayWrite(const struct stat& info)
{
    // Only the first matching class decides, as the kernel does: an owner without S_IWUSR gets
    // false whatever the group and other bits say.
    if (info.st_uid == ::geteuid())
        return (info.st_mode & S_IWUSR) != 0;
    if (InGroup(info.st_gid))
        return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

bool OwnedByUserWithout(const struct stat& info, mode_t forbiddenBits)
{
    // With forbiddenBits 0 only ownership is checked.
    return info.st_uid == ::geteuid() && (info.st_mode & forbiddenBits) == 0;
}
