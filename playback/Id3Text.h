#pragma once

#include <string>
#include <string_view>

// A text frame's body (encoding byte first) as GBK text. Comment and lyrics bodies may carry a
// language code ("chi" or "eng" after the encoding byte); other frames never do, so pass
// mayHaveLanguage false for them and a text that itself starts with those letters stays whole.
std::string DecodeId3FrameText(std::string_view body, bool mayHaveLanguage = true);

// Frame bodies as the writer makes them from GBK text (zero bytes are not part of a text):
// ISO-8859-1 (encoding 0) for plain ASCII, else UTF-16 with a byte-order mark (encoding 1),
// which every reader takes for what it is.
std::string EncodeId3Text(std::string_view gbk);
// A comment or lyrics body: the encoding, the language "chi", an empty description, the text.
std::string EncodeId3DescribedText(std::string_view gbk);
// A WXXX body: an empty description, then the link, which ID3 keeps in ISO-8859-1; a character
// beyond ASCII is written as its percent-escaped UTF-8 bytes.
std::string EncodeId3Link(std::string_view gbk);

// UTF-16LE bytes up to the first zero character as GBK text, composed characters first
// (a character GBK cannot hold becomes "?").
std::string Id3WideToGbk(std::string_view utf16le);

// UTF-8 bytes up to the first zero byte as UTF-16LE bytes with a terminating zero character.
std::string Id3Utf8ToWide(std::string_view utf8);
