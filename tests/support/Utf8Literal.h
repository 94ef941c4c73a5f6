#pragma once

#include <string>

// A u8"" literal as the UTF-8 bytes it holds (the program's own literals are GBK).
inline std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}
