/*
 * Scans GBK byte strings one character at a time: GbkCharLength steps over one byte or a
 * lead-and-trail pair. Searches, splits and trims therefore act only at character starts. GbkFind
 * drives MatchesAt, and GbkSplit builds on GbkFind. GbkTrim and GbkRemoveSpaces share
 * IsFullWidthSpace, which treats the pair 0xA1 0xA1 as a space. Only ASCII letters are ever
 * case-folded.
 */
#include "common/GbkScan.h"

namespace {

unsigned char Byte(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesAt(std::string_view text, size_t at, std::string_view needle, bool ignoreCase)
{
    // Callers pass at no greater than text.size(), so the subtraction cannot wrap around.
    if (text.size() - at < needle.size())
        return false;
    for (size_t k = 0; k < needle.size(); ++k) {
        char a = text[at + k], b = needle[k];
        if (ignoreCase ? AsciiLower(a) != AsciiLower(b) : a != b)
            return false;
    }
    return true;
}

bool IsFullWidthSpace(std::string_view text, size_t i)
{
    return i + 1 < text.size() && Byte(text, i) == 0xA1 && Byte(text, i + 1) == 0xA1;
}

} // namespace

size_t GbkCharLength(std::string_view text, size_t i)
{
    unsigned char c = Byte(text, i);
    // A lead byte that is the last byte counts as one, so stepping never passes the end.
    return (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
}

size_t GbkFind(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    // Walks from 0 rather than from, because starting at from could land on a trail byte and
    // misread every later boundary.
    for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
        if (i >= from && MatchesAt(text, i, needle, ignoreCase))
            return i;
    }
    // Reached by an empty needle only when from is at or past the last character start; e.g. "ab"
    // with from 2 gives 2, and from 3 gives npos.
    return (needle.empty() && from <= text.size()) ? from : std::string_view::npos;
}

std::string GbkAsciiLower(std::string_view text)
{
    std::string out(text);
    // Steps by the character lengths of the original, so a trail byte in the range 'A'..'Z' is
    // never lowered.
    for (size_t i = 0; i < out.size(); i += GbkCharLength(text, i))
        out[i] = AsciiLower(out[i]);
    return out;
}

std::vector<std::string> GbkSplit(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty())
        return {std::string(text)};
    size_t start = 0;
    while (start < text.size()) {
        size_t at = GbkFind(text, separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, at - start));
        // The loop stops once start reaches the size, so "a,,b," gives "a", "", "b" with no empty
        // last piece.
        start = at + separator.size();
    }
    return pieces;
}

std::string GbkTrim(std::string_view text)
{
    // Walk characters so that a trail byte 0xA1 is never taken for half a full-width space.
    size_t first = std::string_view::npos, end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = GbkCharLength(text, i);
        bool space = text[i] == ' ' || IsFullWidthSpace(text, i);
        if (!space) {
            if (first == std::string_view::npos)
                first = i;
            // end moves past each character that is not a space, so trailing spaces fall outside
            // the slice.
            end = i + n;
        }
        i += n;
    }
    // An empty text, or one made only of spaces, leaves first unset and gives an empty string.
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first, end - first));
}

std::string GbkRemoveSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = GbkCharLength(text, i);
        if (!(text[i] == ' ' || IsFullWidthSpace(text, i)))
            out.append(text.substr(i, n));
        i += n;
    }
    return out;
}
