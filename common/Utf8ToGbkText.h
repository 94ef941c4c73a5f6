#pragma once

#include <string>
#include <string_view>

// Reads reply bytes as UTF-8 and returns them as GBK text, cut at the first zero byte;
// unmappable characters and invalid sequences become "?".
std::string Utf8ToGbkText(std::string_view bytes);
