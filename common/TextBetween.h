#pragma once

#include <string>
#include <string_view>

// The text between the left marker (searched from the 1-based start) and the next right
// marker after it; "" when either is missing. "#引号" in a marker stands for a double quote.
// The search never matches inside a double-byte GBK character.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right, int start = 1,
                        bool ignoreCase = false);
