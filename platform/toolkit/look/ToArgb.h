#pragma once

#include <cstdint>

#include "platform/toolkit/model/ToolkitTypes.h"

// Turns a COLORREF (0x00BBGGRR) into an ARGB value with the given alpha (0-255).
Argb ToArgb(std::uint32_t colorref, int alpha = 255);
