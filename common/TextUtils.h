#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// GBK byte texts: positions and lengths count bytes from 1; a lead byte 0x81..0xFE
// and the byte after it are one character, and no search matches inside one;
// ignoring case folds the ASCII letters only. A text ends at its first zero byte.

// The text part of bytes: everything before the first zero byte.
std::string_view BytesToText(std::string_view bytes);

// Position (from 1) of the first occurrence of part at or after start, -1 when none.
int FindText(std::string_view text, std::string_view part, int start = 1, bool ignoreCase = false);

// Position (from 1) of the last occurrence of part that begins at or before start
// (start < 1 or past the end: the end of the text), -1 when none.
int FindTextReverse(std::string_view text, std::string_view part, int start = -1, bool ignoreCase = false);

// Pieces of text between the separators; empty pieces stay except a last one after a
// final separator; an empty text gives none. With limit >= 0 at most limit pieces, the
// rest of the text dropped. An empty separator gives the whole text as one piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator, int limit = -1);

// The text without spaces and full-width spaces (0xA1 0xA1) at both ends.
std::string TrimText(std::string_view text);

// Replaces occurrences of find from start on by replacement: count < 0 all of them,
// otherwise at most count. An empty find changes nothing.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement, int start = 1,
                        int count = -1, bool respectCase = true);

// Applies up to five find/replace pairs in order, each to the result of the one before
// (count < 0: all occurrences); ASCII case is ignored unless respectCase.
std::string ReplaceFivePairs(std::string_view text, int count, int start, bool respectCase, std::string_view find1,
                             std::string_view replace1, std::string_view find2 = {}, std::string_view replace2 = {},
                             std::string_view find3 = {}, std::string_view replace3 = {}, std::string_view find4 = {},
                             std::string_view replace4 = {}, std::string_view find5 = {},
                             std::string_view replace5 = {});

// Number of non-overlapping occurrences of part, left to right; 0 when either is empty.
int CountOccurrences(std::string_view text, std::string_view part, bool respectCase = false);

// The text after the last separator found backwards from start (see FindTextReverse),
// "" when there is none.
std::string TextAfterLast(std::string_view text, std::string_view separator, int start = -1, bool ignoreCase = false);

// Length of the text in bytes (a double-byte character counts two).
int AnsiTextLength(std::string_view text);

// The text cut to at most limit bytes, never inside a double-byte character.
std::string LeftWholeCharacters(std::string_view text, std::size_t limit);

// Whether the text's last character is a lead byte with nothing after it: followed by more text,
// that byte would take the next byte as its second.
bool EndsInHalfCharacter(std::string_view text);

// The whole number the text begins with (an optional "-", then digits; what follows is
// ignored); 0 when it begins with none or the number does not fit.
std::int64_t WholeNumber(std::string_view text);

// The leading decimal number of a setting text (after blanks and a sign); 0 when there is none.
// Past the int range it saturates. The settings file's integer rule, and the one lyrics'
// time tags are read with.
int SettingTextToInt(std::string_view text);
