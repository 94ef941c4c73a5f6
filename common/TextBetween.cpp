#include "common/TextBetween.h"

#include "common/GbkScan.h"

namespace {

std::string WithQuotes(std::string_view marker)
{
    static constexpr std::string_view quoteWord = "#引号";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = GbkFind(marker, quoteWord, from)) != std::string_view::npos; from = at + quoteWord.size())
        out.append(marker.substr(from, at - from)).push_back('"');
    out.append(marker.substr(from));
    return out;
}

} // namespace

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right, int start, bool ignoreCase)
{
    const std::string leftMarker = WithQuotes(left), rightMarker = WithQuotes(right);
    size_t from = start > 1 ? static_cast<size_t>(start - 1) : 0;
    size_t l = GbkFind(text, leftMarker, from, ignoreCase);
    if (l == std::string_view::npos)
        return {};
    size_t inner = l + leftMarker.size();
    size_t r = GbkFind(text, rightMarker, inner, ignoreCase);
    if (r == std::string_view::npos)
        return {};
    return std::string(text.substr(inner, r - inner));
}
