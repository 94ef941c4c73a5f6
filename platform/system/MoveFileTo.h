#pragma once

#include <filesystem>

// Moves a file to a new name in the same file system, never over a file that is there
// already (which is left as it is); true when moved.
bool MoveFileTo(const std::filesystem::path& source, const std::filesystem::path& destination);

// "name(n).ext" beside "name.ext".
std::filesystem::path NumberedFileName(const std::filesystem::path& target, int n);

// Moves a file to the destination, or, when that name is taken, to the first free one of
// "name(2).ext" to "name(99).ext"; the path it now has, "" when every name was taken.
std::filesystem::path MoveFileToFreeName(const std::filesystem::path& source, const std::filesystem::path& destination);
