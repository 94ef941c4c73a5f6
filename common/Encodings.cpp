/*
 * Converts texts between GBK, UTF-16LE and UTF-8 through ConvertEncoding, and encodes bytes as
 * percent escapes, base64 and hexadecimal. Narrow inputs first pass BytesToText and UTF-16 inputs
 * pass WideTextOf, so both stop at their terminator before conversion. The UTF-16 results of
 * GbkToUtf16 and MultiByteToWideText carry kWideZero as their own terminator.
 */
#include "common/Encodings.h"

#include "common/TextUtils.h"

namespace {

const std::string kWideZero(2, '\0');

// UTF-16LE bytes up to their first zero character (an odd last byte is dropped).
std::string_view WideTextOf(std::string_view bytes)
{
    // Only whole pairs at even offsets are tested, so a zero byte that ends one character and
    // starts the next is not a terminator.
    size_t n = bytes.size() & ~size_t(1);
    for (size_t i = 0; i < n; i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0')
            return bytes.substr(0, i);
    }
    return bytes.substr(0, n);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // -1 for any other character, "=" included; Base64Decode takes it as the end of the data.
    return -1;
}

} // namespace

std::string GbkToUtf8(std::string_view text)
{
    return Utf16ToUtf8(GbkToUtf16(text));
}

std::string GbkToUtf16(std::string_view text, bool dropTerminator)
{
    text = BytesToText(text);
    // Empty input returns empty bytes, without the terminator even when it is not dropped.
    if (text.empty())
        return {};
    std::string wide = ConvertEncoding(text, Encoding::Gbk, Encoding::Utf16Le);
    if (!dropTerminator)
        wide += kWideZero;
    return wide;
}

std::string Utf16ToUtf8(std::string_view bytes)
{
    return ConvertEncoding(WideTextOf(bytes), Encoding::Utf16Le, Encoding::Utf8);
}

std::string GbkToUtf8Text(std::string_view text)
{
    return WideToMultiByteText(MultiByteToWideText(text, Encoding::Gbk), Encoding::Utf8);
}

std::string MultiByteToWideText(std::string_view text, Encoding codePage)
{
    text = BytesToText(text);
    if (text.empty())
        return {};
    return ConvertEncoding(text, codePage, Encoding::Utf16Le) + kWideZero;
}

std::string WideToMultiByteText(std::string_view bytes, Encoding codePage)
{
    return ConvertEncoding(WideTextOf(bytes), Encoding::Utf16Le, codePage);
}

std::string UrlEncode(std::string_view text, bool keepSafe, bool toUtf8First)
{
    text = BytesToText(text);
    if (text.empty())
        return {};
    const std::string bytes = toUtf8First ? GbkToUtf8Text(text) : std::string(text);
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        // Without keepSafe every byte is escaped, letters too: "a" becomes "%61".
        bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.';
        if (keepSafe && safe)
            out += static_cast<char>(c);
        else
            out += '%' + BytesToHexText(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
    return out;
}

std::string Base64Decode(std::string_view text, bool dropTrailingZeros)
{
    std::string clean = ReplaceFivePairs(text, -1, 1, true, " ", "", "\xA1\xA1", "", "\r\n", "");
    std::string out;
    out.reserve(clean.size() / 4 * 3 + 3);
    // Groups round up, and characters past the end read as 0, so "TQ" decodes to "M" followed by
    // two zero bytes, which dropTrailingZeros removes.
    size_t groups = (clean.size() + 3) / 4;
    int endedAt = 4; // index within the last group of its first character outside the alphabet
    for (size_t g = 0; g < groups; ++g) {
        int v[4] = {0, 0, 0, 0};
        endedAt = 4;
        for (int k = 0; k < 4; ++k) {
            size_t i = g * 4 + k;
            int value = i < clean.size() ? Base64Value(clean[i]) : 0;
            if (value < 0) {
                endedAt = k;
                break;
            }
            v[k] = value;
        }
        // The shifts can leave bits above the low eight; the conversion to char keeps only the low
        // eight.
        out += static_cast<char>((v[0] << 2) | (v[1] >> 4));
        out += static_cast<char>((v[1] << 4) | (v[2] >> 2));
        out += static_cast<char>((v[2] << 6) | v[3]);
    }
    // A last group that ended early holds fewer whole bytes: "xx==" one, "xxx=" two, and
    // one that ended at its first or second character none.
    // (erase rather than resize: GCC 12 reads a resize here as a growth past any size, and warns)
    if (groups > 0 && endedAt < 4)
        out.erase(out.size() - (endedAt >= 2 ? 4 - endedAt : 3));
    return dropTrailingZeros ? TrimTrailingZeros(out) : out;
}

std::string TrimTrailingZeros(std::string_view bytes)
{
    // All-zero or empty bytes give an empty result.
    size_t end = bytes.find_last_not_of('\0');
    return std::string(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string BytesToHexText(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string HexTextToBytes(std::string_view text)
{
    text = BytesToText(text);
    std::string out;
    out.reserve(text.size() / 2 + 1);
    // An odd last digit is read alone: "ABC" gives 0xAB, then 0x0C.
    for (size_t i = 0; i < text.size(); i += 2)
        out += static_cast<char>(HexTextToInt(text.substr(i, 2)) & 0xFF);
    return out;
}

int HexTextToInt(std::string_view text)
{
    // "FFFFFFFF" wraps to 0xFFFFFFFF, which comes back as -1.
    unsigned value = 0; // wraps like the 32-bit integer it stands for
    for (char c : BytesToText(text))
        value = value * 16 + static_cast<unsigned>(HexDigitValue(c));
    return static_cast<int>(value);
}
