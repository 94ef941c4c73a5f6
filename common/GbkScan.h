#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small GBK-aware scanning pieces of the HTTP and cookie routines: a search never matches
// inside a double-byte character (lead byte 0x81..0xFE and the byte after it).

// Byte length of the character at position i.
size_t GbkCharLength(std::string_view text, size_t i);

// The 0-based position of needle at or after from, at a character start; npos when absent.
// ignoreCase folds the ASCII letters only.
size_t GbkFind(std::string_view text, std::string_view needle, size_t from = 0, bool ignoreCase = false);

// The text with its ASCII letters lower-cased (trail bytes untouched).
std::string GbkAsciiLower(std::string_view text);

// Pieces between separators; empty pieces kept except a last one after a final separator.
std::vector<std::string> GbkSplit(std::string_view text, std::string_view separator);

// The text without spaces and full-width spaces at both ends.
std::string GbkTrim(std::string_view text);

// The text without any space or full-width space.
std::string GbkRemoveSpaces(std::string_view text);
