#pragma once

#include <string>
#include <string_view>

// The scramble of the saved account and password (the old form of "userdata"). The scramble
// constant, the key text and the tag position are fixed here, for writing and reading alike.

// The key text every login text is scrambled with.
extern const char* const LoginKeyText;

// Each byte XORed with the scramble constant, as upper-case hexadecimal digits, followed by
// the nine-character check tag of the key text: 2n + 9 characters for n bytes.
std::string ScrambleLoginText(std::string_view text, std::string_view keyText);

// The text ScrambleLoginText was given; "" when the check tag differs (another key text, a
// damaged value).
std::string UnscrambleLoginText(std::string_view text, std::string_view keyText);
