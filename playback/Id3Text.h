#pragma once

#include <string>
#include <string_view>

// A text frame's body (encoding byte first) as GBK text. Comment and lyrics bodies may carry a
// language code ("chi" or "eng" after the encoding byte); other frames never do, so pass
// mayHaveLanguage false for them and a text that itself starts with those letters stays whole.
std::string DecodeId3FrameText(std::string_view body, bool mayHaveLanguage = true);

// UTF-16LE bytes up to the first zero character as GBK text, composed characters first
// (a character GBK cannot hold becomes "?").
std::string Id3WideToGbk(std::string_view utf16le);

// UTF-8 bytes up to the first zero byte as UTF-16LE bytes with a terminating zero character.
std::string Id3Utf8ToWide(std::string_view utf8);
