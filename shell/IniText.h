#pragma once

#include <optional>
#include <string>
#include <string_view>

// Private-profile (ini) text as pure functions over GBK bytes. Sections are "[name]" lines,
// entries "key=value" lines; blanks around keys and values are not part of them; a line
// ending in CR counts as ending before it. Lines that are neither are kept untouched.

// The value of the key in the section, nullopt when either is missing (the first one counts).
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key);

// The text with the key set in the section: the key's first line is replaced, or a line is
// added at the end of the section, or the section is added at the end of the text.
std::string IniWithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);
