#pragma once

#include <filesystem>

// Moves a file to a new name in the same file system, never over a file that is there
// already (which is left as it is); true when moved.
bool MoveFileTo(const std::filesystem::path& source, const std::filesystem::path& destination);
