#include "shell/IniText.h"

#include <vector>

namespace {

struct Line
{
    std::string_view raw;  // without the line feed
    std::string_view body; // without a trailing CR
};

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        std::string_view body = raw;
        if (!body.empty() && body.back() == '\r')
            body.remove_suffix(1);
        lines.push_back({raw, body});
        start = end + 1;
    }
    return lines;
}

std::string_view Trim(std::string_view s)
{
    // Space and tab are never the second byte of a GBK character, so trimming bytes is safe.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The section name of a "[name]" line. "]" can be the second byte of a GBK character, so the
// scan steps over double-byte characters.
std::optional<std::string_view> SectionName(std::string_view body)
{
    std::string_view s = Trim(body);
    if (s.empty() || s.front() != '[')
        return std::nullopt;
    for (size_t i = 1; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ']')
            return s.substr(1, i - 1);
        if (c >= 0x81 && c <= 0xFE)
            ++i;
    }
    return std::nullopt;
}

// Key and value of a "key=value" line ("=" is never part of a GBK character).
std::optional<std::pair<std::string_view, std::string_view>> Entry(std::string_view body)
{
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return std::pair{Trim(body.substr(0, eq)), Trim(body.substr(eq + 1))};
}

// Where the section starts and ends in the lines: [first entry line, end), or nullopt.
struct SectionSpan
{
    size_t begin;
    size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i].body);
        if (!name || *name != section)
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].body))
            ++end;
        return SectionSpan{i + 1, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, SectionSpan span, std::string_view key)
{
    for (size_t i = span.begin; i < span.end; ++i) {
        auto entry = Entry(lines[i].body);
        if (entry && entry->first == key)
            return i;
    }
    return std::nullopt;
}

// A new line takes the file's line ending: CR LF when its first line has one.
std::string NewLine(const std::vector<Line>& lines, std::string text)
{
    if (!lines.empty() && lines.front().raw.size() != lines.front().body.size())
        text += '\r';
    return text;
}

std::string EntryLine(const std::vector<Line>& lines, std::string_view key, std::string_view value)
{
    std::string line(key);
    line += '=';
    line += value;
    return NewLine(lines, std::move(line));
}

} // namespace

std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key)
{
    const auto lines = SplitLines(text);
    const auto span = FindSection(lines, section);
    if (!span)
        return std::nullopt;
    const auto at = FindKey(lines, *span, key);
    if (!at)
        return std::nullopt;
    return std::string(Entry(lines[*at].body)->second);
}

std::string IniWithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    const auto lines = SplitLines(text);
    std::vector<std::string> out;
    out.reserve(lines.size() + 2);
    for (const auto& line : lines)
        out.emplace_back(line.raw);

    if (const auto span = FindSection(lines, section)) {
        if (const auto at = FindKey(lines, *span, key)) {
            out[*at] = EntryLine(lines, key, value);
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            size_t insertAt = span->end;
            while (insertAt > span->begin && Trim(lines[insertAt - 1].body).empty())
                --insertAt;
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), EntryLine(lines, key, value));
        }
    } else {
        if (!lines.empty() && !Trim(lines.back().body).empty())
            out.push_back(NewLine(lines, ""));
        out.push_back(NewLine(lines, "[" + std::string(section) + "]"));
        out.push_back(EntryLine(lines, key, value));
    }

    std::string result;
    for (const auto& line : out) {
        result += line;
        result += '\n';
    }
    return result;
}
