#pragma once

#include <string>
#include <string_view>

#include "platform/system/Iconv.h"

// Conversions between GBK texts, UTF-16LE and UTF-8. Texts end at their first zero
// byte, UTF-16 bytes at their first zero character; a character the target cannot hold
// becomes "?"; empty input gives empty output.

// The GBK text as UTF-8 bytes, without a terminator.
std::string GbkToUtf8(std::string_view text);

// The GBK text as UTF-16LE bytes, with a zero character at the end unless dropped.
std::string GbkToUtf16(std::string_view text, bool dropTerminator = false);

// UTF-16LE bytes (up to a zero character) as UTF-8 bytes.
std::string Utf16ToUtf8(std::string_view bytes);

// The GBK text as a UTF-8 text.
std::string GbkToUtf8Text(std::string_view text);

// The text of the given encoding as UTF-16LE bytes with a terminating zero character.
std::string MultiByteToWideText(std::string_view text, Encoding codePage = Encoding::Utf8);

// UTF-16LE bytes (up to a zero character) as a text of the given encoding.
std::string WideToMultiByteText(std::string_view bytes, Encoding codePage = Encoding::Gbk);

// Percent-encodes every byte ("%" and two upper-case digits); keepSafe leaves 0-9, A-Z,
// a-z, "-" and "." as they are; toUtf8First encodes the text's UTF-8 form.
std::string UrlEncode(std::string_view text, bool keepSafe = false, bool toUtf8First = false);

// Decodes base64, skipping spaces and CR LF pairs; a short last group is completed with
// zero values; dropTrailingZeros removes the zero bytes at the end.
std::string Base64Decode(std::string_view text, bool dropTrailingZeros = false);

// The bytes without the zero bytes at their end.
std::string TrimTrailingZeros(std::string_view bytes);

// The bytes as upper-case hexadecimal digits, two per byte, high half first.
std::string BytesToHexText(std::string_view bytes);

// Bytes from hexadecimal digits, two per byte; a single last digit is a byte of its own.
std::string HexTextToBytes(std::string_view text);

// The value of hexadecimal digits (either case); other characters count as 0.
int HexTextToInt(std::string_view text);
