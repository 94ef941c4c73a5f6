// An LRC text as the lyrics service or the cache gives it, and the lookups a tick and a seek make.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "playback/LrcText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<LyricLine> lines = ParseLrcText(text);
    for (const LyricLine& line : lines) {
        // Each line's own second is probed, and the seconds one before and one after it, so the
        // lookups meet an exact start and both of its neighbours.
        for (const long long near : {-1LL, 0LL, 1LL}) {
            // The sum is formed in long long, so a line at the edge of int's range cannot overflow
            // here.
            const long long wide = line.second + near;
            // A probe that falls outside int's range is skipped rather than narrowed to a wrong
            // second.
            if (wide < INT_MIN || wide > INT_MAX)
                continue;
            const int second = static_cast<int>(wide);
            const std::optional<std::size_t> k = LineStartingAt(lines, second, std::nullopt);
            // A found index must lie inside the list and name a line that starts at exactly the
            // probed second.
            if (k && (*k >= lines.size() || lines[*k].second != second))
                __builtin_trap();
            const std::optional<std::size_t> inForce = LineInForceAt(lines, second);
            if (inForce && *inForce >= lines.size())
                __builtin_trap();
            // This call passes the line's own second as the third argument; no result is checked,
            // only that it does not crash.
            LineStartingAt(lines, second, line.second);
        }
    }
    LineInForceAt(lines, 0);
    return 0;
}
