#include "playback/LrcText.h"

#include <climits>

#include "common/TextUtils.h"

namespace {

// Byte position of `marker` at or after `from`, never inside a double-byte GBK character.
std::size_t FindMarker(std::string_view text, char marker, std::size_t from)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (i >= from && text[i] == marker)
            return i;
    }
    return std::string_view::npos;
}

std::string_view Between(std::string_view line, char left, char right)
{
    const std::size_t l = FindMarker(line, left, 0);
    if (l == std::string_view::npos)
        return {};
    const std::size_t r = FindMarker(line, right, l + 1);
    if (r == std::string_view::npos)
        return {};
    return line.substr(l + 1, r - l - 1);
}

int ClampToInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

LyricLine ParseLine(std::string_view line)
{
    // Fields are read by the same integer rule as the settings: blanks, a sign, digits.
    const long long minutes = SettingTextToInt(Between(line, '[', ':'));
    const long long seconds = SettingTextToInt(Between(line, ':', '.'));
    const long long hundredths = SettingTextToInt(Between(line, '.', ']'));
    LyricLine parsed;
    parsed.second = ClampToInt(minutes * 60 + seconds + (hundredths > 50 ? 1 : 0));
    std::size_t last = std::string_view::npos;
    for (std::size_t at = FindMarker(line, ']', 0); at != std::string_view::npos; at = FindMarker(line, ']', at + 1))
        last = at;
    if (last != std::string_view::npos)
        parsed.text = std::string(line.substr(last + 1));
    return parsed;
}

} // namespace

std::vector<LyricLine> ParseLrcText(std::string_view text)
{
    std::vector<LyricLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(ParseLine(line));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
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
    return lines.size() - 1;
}
