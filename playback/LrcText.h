#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of an LRC text: its start in whole seconds and its lyric (GBK).
struct LyricLine
{
    int second = 0;
    std::string text;
    bool operator==(const LyricLine&) const = default;
};

// Asked while a text is read, once after every LrcProbeBytes bytes looked at: true stops the
// reading. The number of calls is the reading's work, which grows with the text's length alone.
using LrcStopProbe = std::function<bool()>;
inline constexpr std::size_t LrcProbeBytes = 64 * 1024;

// Reads an LRC text: one element per line (lines end at LF, a CR before it is dropped;
// an empty text gives none). Of each line the first time tag gives the start second,
// rounded up when the hundredths exceed 50, and the text after the line's last "]"
// gives the lyric. Tags that hold no digits where the time is looked for read as 0.
// Nothing once the probe asked to stop.
std::optional<std::vector<LyricLine>> ParseLrcText(std::string_view text, const LrcStopProbe& stop);

// The same reading, never stopped.
std::vector<LyricLine> ParseLrcText(std::string_view text);

// The line to draw on a player tick at playback second `second`: the first line starting
// exactly then, unless that second's line was the last one drawn. Indexes are 0-based.
std::optional<std::size_t> LineStartingAt(const std::vector<LyricLine>& lines, int second,
                                          std::optional<int> lastDrawnSecond);

// The line in force at playback second `second` after a seek: the last line that started
// at or before it (the first line before the first start, the last line after the last).
std::optional<std::size_t> LineInForceAt(const std::vector<LyricLine>& lines, int second);
