/*
 * Cuts out the text between two markers. In either marker, "#引号" is replaced by a double quote.
 * The right marker is searched for from the end of the left one.
 */
#include "common/TextBetween.h"

#include "common/TextUtils.h"

namespace {

std::string WithQuotes(std::string_view marker)
{
    return ReplaceText(marker, "#引号", "\"");
}

} // namespace

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right, int start,
                        bool ignoreCase)
{
    const std::string leftMarker = WithQuotes(left), rightMarker = WithQuotes(right);
    int l = FindText(text, leftMarker, start, ignoreCase);
    // When either marker is missing, the result is empty text.
    if (l < 0)
        return {};
    int inner = l + static_cast<int>(leftMarker.size());
    int r = FindText(text, rightMarker, inner, ignoreCase);
    if (r < 0)
        return {};
    return std::string(text.substr(static_cast<size_t>(inner - 1), static_cast<size_t>(r - inner)));
}
