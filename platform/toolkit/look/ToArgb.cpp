/*
 * Swaps a COLORREF's red and blue bytes into ARGB order under a clamped alpha, so an alpha of 300
 * becomes 255.
 */
#include "platform/toolkit/look/ToArgb.h"

#include <algorithm>

Argb ToArgb(std::uint32_t colorref, int alpha)
{
    const std::uint32_t r = colorref & 0xFF;
    const std::uint32_t g = (colorref >> 8) & 0xFF;
    const std::uint32_t b = (colorref >> 16) & 0xFF;
    const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    return (a << 24) | (r << 16) | (g << 8) | b;
}
