#pragma once

#include <filesystem>
#include <string_view>

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames
// it over the target, so readers see the old file or the new one, never half of either.
// The new file gets the permission bits given; on any failure the target is left as it was.
// The temporary file is named after the target (cut to leave room) plus "." and six characters.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode);
