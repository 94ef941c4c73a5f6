#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Whole numbers read from the bytes of a file at an offset the caller has checked: big-endian as
// PNG and JPEG store them, little-endian as ICO and BMP do.

inline std::uint32_t ByteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

inline std::uint32_t Be16(std::string_view bytes, std::size_t at)
{
    return (ByteAt(bytes, at) << 8) | ByteAt(bytes, at + 1);
}

inline std::uint32_t Be32(std::string_view bytes, std::size_t at)
{
    return (Be16(bytes, at) << 16) | Be16(bytes, at + 2);
}

inline std::uint32_t Le16(std::string_view bytes, std::size_t at)
{
    return ByteAt(bytes, at) | (ByteAt(bytes, at + 1) << 8);
}

inline std::uint32_t Le32(std::string_view bytes, std::size_t at)
{
    return Le16(bytes, at) | (Le16(bytes, at + 2) << 16);
}
