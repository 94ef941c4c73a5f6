#pragma once

#include <string>
#include <string_view>

// The encodings the program converts between at its edges.
enum class Encoding { Gbk, Utf8, Utf16Le };

// Converts bytes from one encoding to another through iconv. A character the
// target cannot hold, or a malformed input sequence, becomes "?" and the
// conversion goes on with the next input character. Empty input gives "".
std::string ConvertEncoding(std::string_view input, Encoding from, Encoding to);
