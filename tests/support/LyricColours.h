#pragma once

#include <cstdint>

// The desktop lyric line's two colours as the settings give them by default (0xBBGGRR).
inline constexpr std::uint32_t LyricTopColour = 0x00FEE3;    // RGB 227, 254, 0
inline constexpr std::uint32_t LyricBottomColour = 0x00B133; // RGB 51, 177, 0
