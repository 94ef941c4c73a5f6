/*
 * Byte-level routines for GBK text, where positions count bytes from 1. Each public routine first
 * cuts its text at the first zero byte. CharLengthAt decides where characters start, and each scan
 * walks forward over those starts from a known one, so no match, cut or trim falls inside a
 * double-byte character. FindFrom and MatchesAt do the matching for find, split, replace and
 * count, while the reverse search walks with MatchesAt alone. StartIndex turns a 1-based start
 * into a byte index, and results are turned back with +1.
 */
#include "common/TextUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// Byte length of the character at i: a lead byte takes the byte after it.
size_t CharLengthAt(std::string_view text, size_t i)
{
    // A lead byte that is the last byte counts as a single byte, so no walk reads past the end.
    return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Whether part occurs at i, where i starts a character of text. Only single-byte
// characters fold their case, and the match must not end inside a character.
bool MatchesAt(std::string_view text, size_t i, std::string_view part, bool ignoreCase)
{
    if (text.size() - i < part.size())
        return false;
    size_t k = 0;
    while (k < part.size()) {
        size_t n = CharLengthAt(text, i + k);
        // The match would end inside a character of text: "A\xB0" against "A\xB0\xA1" gives n = 2
        // at k = 1, and 1 + 2 > 2, so it fails.
        if (k + n > part.size())
            return false;
        // Only single-byte characters fold, so the second byte of a double-byte character is
        // compared exactly even when it is in the ASCII letter range.
        if (n == 1 && ignoreCase) {
            unsigned char a = static_cast<unsigned char>(text[i + k]);
            if (FoldAscii(a) != FoldAscii(static_cast<unsigned char>(part[k])))
                return false;
        } else if (text.compare(i + k, n, part, k, n) != 0) {
            return false;
        }
        k += n;
    }
    return true;
}

// Zero-based index of the first match at or after from (a byte index), npos when none.
// The walk over the characters starts at boundary, a known character start <= from.
size_t FindFrom(std::string_view text, std::string_view part, size_t from, bool ignoreCase, size_t boundary = 0)
{
    if (part.empty())
        return std::string_view::npos;
    // Stepping from boundary keeps i on character starts; jumping straight to from could land on a
    // second byte. The first start at or after from is taken.
    for (size_t i = boundary; i < text.size(); i += CharLengthAt(text, i)) {
        if (i >= from && MatchesAt(text, i, part, ignoreCase))
            return i;
    }
    return std::string_view::npos;
}

size_t StartIndex(int start)
{
    // Any start <= 1, including 0 and negatives, means index 0; start 5 gives index 4.
    return start > 1 ? static_cast<size_t>(start - 1) : 0;
}

bool IsSpaceAt(std::string_view text, size_t i, size_t n)
{
    // The full-width space is recognised only as one whole two-byte character, never from the
    // second byte of another character.
    return (n == 1 && text[i] == ' ') || (n == 2 && text[i] == '\xA1' && text[i + 1] == '\xA1');
}

} // namespace

std::string_view BytesToText(std::string_view bytes)
{
    // find gives npos when there is no zero byte, and the min turns that into the whole length.
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

int FindText(std::string_view text, std::string_view part, int start, bool ignoreCase)
{
    text = BytesToText(text);
    size_t at = FindFrom(text, BytesToText(part), StartIndex(start), ignoreCase);
    return at == std::string_view::npos ? -1 : static_cast<int>(at + 1);
}

int FindTextReverse(std::string_view text, std::string_view part, int start, bool ignoreCase)
{
    text = BytesToText(text);
    part = BytesToText(part);
    if (part.empty())
        return -1;
    // last is the latest 0-based index a match may begin at: start 3 gives 2. With start < 1 or
    // past the end it is text.size(), so every position qualifies.
    size_t last = (start < 1 || static_cast<size_t>(start) > text.size()) ? text.size() : start - 1;
    int found = -1;
    // The walk runs forward and keeps the latest match, because a byte in the lead range may also
    // be a second byte, so character starts are only known from the front.
    for (size_t i = 0; i < text.size() && i <= last; i += CharLengthAt(text, i)) {
        if (MatchesAt(text, i, part, ignoreCase))
            found = static_cast<int>(i + 1);
    }
    return found;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator, int limit)
{
    text = BytesToText(text);
    separator = BytesToText(separator);
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    size_t from = 0;
    // limit 0 gives no pieces; "a,b,c" split on "," with limit 2 gives "a" and "b", and "c" is
    // dropped.
    while (limit < 0 || pieces.size() < static_cast<size_t>(limit)) {
        // from is always a character start, being 0 or the end of a whole match, so it also serves
        // as the walk's boundary.
        size_t at = FindFrom(text, separator, from, false, from);
        if (at == std::string_view::npos) {
            // The piece after a final separator is empty and is not kept.
            if (from < text.size() || pieces.empty())
                pieces.emplace_back(text.substr(from));
            break;
        }
        pieces.emplace_back(text.substr(from, at - from));
        // For "a,b," from reaches the end after "b", and the empty last piece is not kept. For ","
        // alone the first piece "" is already kept, so the result is one empty piece.
        from = at + separator.size();
    }
    return pieces;
}

std::string TrimText(std::string_view text)
{
    text = BytesToText(text);
    size_t begin = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = CharLengthAt(text, i);
        if (!IsSpaceAt(text, i, n)) {
            begin = std::min(begin, i);
            end = i + n;
        }
        i += n;
    }
    // A text of spaces only leaves begin = size and end = 0, which gives "".
    return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement, int start,
                        int count, bool respectCase)
{
    text = BytesToText(text);
    find = BytesToText(find);
    replacement = BytesToText(replacement);
    std::string result;
    size_t from = 0;
    // from is where copying resumes and searchFrom is where searching resumes; text before start
    // is copied unchanged.
    size_t searchFrom = StartIndex(start);
    for (int done = 0; count < 0 || done < count; ++done) {
        size_t at = FindFrom(text, find, searchFrom, !respectCase, from);
        if (at == std::string_view::npos)
            break;
        result.append(text.substr(from, at - from));
        result.append(replacement);
        // Searching resumes after the replaced match, so the inserted replacement is never
        // searched again.
        from = searchFrom = at + find.size();
    }
    result.append(text.substr(std::min(from, text.size())));
    return result;
}

std::string ReplaceFivePairs(std::string_view text, int count, int start, bool respectCase, std::string_view find1,
                             std::string_view replace1, std::string_view find2, std::string_view replace2,
                             std::string_view find3, std::string_view replace3, std::string_view find4,
                             std::string_view replace4, std::string_view find5, std::string_view replace5)
{
    const std::string_view pairs[5][2] = {
        {find1, replace1}, {find2, replace2}, {find3, replace3}, {find4, replace4}, {find5, replace5}};
    // Each pass works on the previous result: "a"→"b" followed by "b"→"c" turns "a" into "c".
    // Unused pairs have an empty find and change nothing.
    std::string result(BytesToText(text));
    for (const auto& pair : pairs)
        result = ReplaceText(result, pair[0], pair[1], start, count, respectCase);
    return result;
}

int CountOccurrences(std::string_view text, std::string_view part, bool respectCase)
{
    text = BytesToText(text);
    part = BytesToText(part);
    int n = 0;
    // The next search begins after the whole match, so "aaa" counted for "aa" gives 1.
    for (size_t at = FindFrom(text, part, 0, !respectCase); at != std::string_view::npos;
         at = FindFrom(text, part, at + part.size(), !respectCase, at + part.size()))
        ++n;
    return n;
}

std::string TextAfterLast(std::string_view text, std::string_view separator, int start, bool ignoreCase)
{
    text = BytesToText(text);
    separator = BytesToText(separator);
    int at = FindTextReverse(text, separator, start, ignoreCase);
    if (at < 1)
        return {};
    // at - 1 is the separator's 0-based index: "a/b/c" with "/" gives 4, and the text from index 4
    // is "c".
    return std::string(text.substr(at - 1 + separator.size()));
}

int AnsiTextLength(std::string_view text)
{
    return static_cast<int>(BytesToText(text).size());
}

bool EndsInHalfCharacter(std::string_view text)
{
    text = BytesToText(text);
    std::size_t i = 0;
    // i moves over character starts until at most one byte is left. For "A\xB0" it stops at 1, a
    // lead byte with nothing after it, giving true. For "\xB0\xA1" it steps to 2 and gives false.
    while (i + 1 < text.size())
        i += CharLengthAt(text, i);
    return i + 1 == text.size() && IsLeadByte(static_cast<unsigned char>(text[i]));
}

std::string LeftWholeCharacters(std::string_view text, std::size_t limit)
{
    // This routine does not cut at a zero byte; it counts every byte of text.
    if (text.size() <= limit)
        return std::string(text);
    std::size_t end = 0;
    while (end < limit) {
        const auto lead = static_cast<unsigned char>(text[end]);
        const std::size_t width = lead >= 0x81 && lead <= 0xFE && end + 1 < text.size() ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    return std::string(text.substr(0, end));
}

std::int64_t WholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    // from_chars leaves value at 0 on no digits or on overflow. It takes neither a leading "+" nor
    // leading blanks.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int SettingTextToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap of INT_MAX + 1 lets "-2147483648" and anything lower come out as INT_MIN after
        // negation, while positive overflow is clamped to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate, keep reading digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}
