#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/stat.h>

// Opening the files the program keeps in known places (the key, the settings, the collection,
// the lyrics cache): never through a link, never waiting on a FIFO or a device someone put in
// the file's place, and only a regular file.

// Opens the file name in the folder dirfd (AT_FDCWD: name is a path) for reading, filling info.
// A link is refused (ELOOP), and so is anything but a regular file (EINVAL); the open itself
// never waits. The descriptor, blocking again, or -1 with errno set.
int OpenKnownFile(int dirfd, const char* name, struct stat& info);

enum class KnownFileOutcome {
    Read,     // the whole file is in bytes
    Missing,  // no file of that name
    TooLarge, // larger than asked for (or grew past it while read)
    Refused,  // a link, a folder, a FIFO, a device or a socket in the file's place
    Failed,   // it could not be opened or read (permissions, an I/O error)
};

struct KnownFileBytes
{
    KnownFileOutcome outcome = KnownFileOutcome::Failed;
    std::string bytes;
    struct stat info
    {
    }; // valid once the file was opened
};

// Reads the whole known file of at most maxBytes.
KnownFileBytes ReadKnownFile(int dirfd, const char* name, std::uintmax_t maxBytes);
KnownFileBytes ReadKnownFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// The file a path names once every link at its end is followed: the path itself when it is no
// link or names nothing; empty for a loop of links.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Whether the user may write the file or folder by its owner, group and mode bits alone. Root
// passes every permission check; this does not, so a file the user made read-only stays so.
bool UserMayWrite(const struct stat& info);

// Whether the file or folder belongs to the user and has none of the mode bits given (077: no
// one else may use it; 022: no one else may write it).
bool OwnedByUserWithout(const struct stat& info, mode_t forbiddenBits);
