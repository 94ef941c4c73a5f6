#pragma once

#include <string>
#include <string_view>

// MD5 of the bytes as 32 hexadecimal digits (lower case unless upper); middle gives
// only the 9th to 24th digits.
std::string Md5HexText(std::string_view bytes, bool upper = false, bool middle = false);

// Digest of the bytes by the OpenSSL algorithm named (e.g. "MD5") as upper-case
// hexadecimal; "" when the algorithm is unknown or its digest is longer than digestLength.
std::string HashHexText(std::string_view bytes, std::string_view algorithm, int digestLength);
