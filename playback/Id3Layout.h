#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "playback/Id3Tag.h"

// The tag layout as pure functions over a file's bytes.

// Reads the frames of the tag at the start of the bytes into tag; false, tag unchanged, when
// the bytes do not begin with "ID3". Every length is bounded by the bytes given.
bool ParseId3Tag(std::string_view fileBytes, Id3Tag& tag);

// The file's bytes with a new version 2.3 tag from the record in front of the audio: the new
// frames, the old tag's frames of kinds the writer does not write, 50 bytes of padding. Nothing
// when the old tag's size runs past the end of the bytes or the new tag would be too large.
std::optional<std::string> RewriteId3Tag(std::string_view fileBytes, const Id3Tag& tag);
