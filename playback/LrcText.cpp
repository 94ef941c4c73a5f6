#include "playback/LrcText.h"

#include <climits>

#include "common/TextUtils.h"

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

// Counts the bytes a reading looks at and asks the probe after every LrcProbeBytes of them.
class ReadBudget
{
  public:
    explicit ReadBudget(const LrcStopProbe& probe) : m_probe(probe) {}

    // Counts `bytes` more; false once the probe asked to stop.
    bool Look(std::size_t bytes = 1)
    {
        while (!m_stopped && bytes >= m_left) {
            bytes -= m_left;
            m_left = LrcProbeBytes;
            m_stopped = m_probe && m_probe();
        }
        if (!m_stopped)
            m_left -= bytes;
        return !m_stopped;
    }

    bool Stopped() const { return m_stopped; }

  private:
    const LrcStopProbe& m_probe;
    std::size_t m_left = LrcProbeBytes;
    bool m_stopped = false;
};

// Byte position of `marker` at or after `from`, never inside a double-byte GBK character.
// `from` is 0 or just past a marker found before, so always a character's first byte: each
// search goes on from there instead of from the line's start, which made a line of n "]"
// cost n * n / 2 steps.
std::size_t FindMarker(std::string_view text, char marker, std::size_t from, ReadBudget& budget)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!budget.Look())
            return NotFound;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == marker)
            return i;
    }
    return NotFound;
}

std::string_view Between(std::string_view line, char left, char right, ReadBudget& budget)
{
    const std::size_t l = FindMarker(line, left, 0, budget);
    if (l == NotFound)
        return {};
    const std::size_t r = FindMarker(line, right, l + 1, budget);
    if (r == NotFound)
        return {};
    return line.substr(l + 1, r - l - 1);
}

int ClampToInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

LyricLine ParseLine(std::string_view line, ReadBudget& budget)
{
    // Fields are read by the same integer rule as the settings: blanks, a sign, digits.
    const long long minutes = SettingTextToInt(Between(line, '[', ':', budget));
    const long long seconds = SettingTextToInt(Between(line, ':', '.', budget));
    const long long hundredths = SettingTextToInt(Between(line, '.', ']', budget));
    LyricLine parsed;
    parsed.second = ClampToInt(minutes * 60 + seconds + (hundredths > 50 ? 1 : 0));
    std::size_t last = NotFound;
    for (std::size_t at = FindMarker(line, ']', 0, budget); at != NotFound; at = FindMarker(line, ']', at + 1, budget))
        last = at;
    if (last != NotFound && !budget.Stopped())
        parsed.text = std::string(line.substr(last + 1));
    return parsed;
}

} // namespace

std::optional<std::vector<LyricLine>> ParseLrcText(std::string_view text, const LrcStopProbe& stop)
{
    ReadBudget budget(stop);
    std::vector<LyricLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // A bare LF ends a line as CR LF does: files saved on this system or by other players
        // often have LF alone, and split at CR LF only such a file would read as one line.
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == NotFound ? NotFound : end - start);
        if (!budget.Look(line.size() + 1))
            return std::nullopt;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(ParseLine(line, budget));
        if (budget.Stopped())
            return std::nullopt;
        if (end == NotFound)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<LyricLine> ParseLrcText(std::string_view text)
{
    return *ParseLrcText(text, LrcStopProbe{});
}

std::optional<std::size_t> LineStartingAt(const std::vector<LyricLine>& lines, int second,
                                          std::optional<int> lastDrawnSecond)
{
    if (lastDrawnSecond == second)
        return std::nullopt;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].second == second)
            return k;
    return std::nullopt;
}

std::optional<std::size_t> LineInForceAt(const std::vector<LyricLine>& lines, int second)
{
    if (lines.empty())
        return std::nullopt;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (second < lines[k].second)
            return k > 0 ? k - 1 : 0;
    // At or past the last line's start that line is in force and is drawn: drawing nothing
    // would leave whatever line was on screen before the seek (from another part of the song)
    // standing until the song ends.
    return lines.size() - 1;
}
