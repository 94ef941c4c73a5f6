/*
 * Converts between the text of ID3 frame bodies and GBK. Decoding reads the encoding byte and
 * skips a language code in described frames: 0 keeps the bytes minus zeros, 1 or 2 reads UTF-16
 * after a byte-order mark, and 3 reads UTF-8. Every wide form goes through Id3WideToGbk, which
 * composes to NFC before converting. Encoding writes plain bytes for pure ASCII and UTF-16LE with
 * a mark otherwise, while links are written as UTF-8 with non-ASCII bytes percent-escaped.
 */
#include "playback/Id3Text.h"

#include <algorithm>

#include <QString>

#include "platform/system/Iconv.h"

namespace {

bool HasLanguageCode(std::string_view body)
{
    if (body.size() < 4)
        return false;
    const std::string_view code = body.substr(1, 3);
    // Only these two codes count: a body with any other code is read as if it had none, so that
    // code stays in the text.
    return code == "chi" || code == "eng";
}

std::string WithoutZeroBytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\0')
            text.push_back(c);
    }
    return text;
}

// UTF-16 after its byte-order mark; without a mark there is nothing to read.
std::string DecodeUtf16(std::string_view bytes)
{
    // Leading zeros are skipped so that a mark placed after them is still found.
    while (!bytes.empty() && bytes.front() == '\0')
        bytes.remove_prefix(1);
    if (bytes.size() < 2)
        return {};
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    bool littleEndian;
    if (b0 == 0xFF && b1 == 0xFE)
        littleEndian = true;
    else if (b0 == 0xFE && b1 == 0xFF)
        littleEndian = false;
    else
        return {};
    // For the body EncodeId3DescribedText writes, FF FE 00 00 FF FE then the text, the first mark
    // sets the order and the zero unit and second mark are skipped, so only the text remains.
    std::string units; // little-endian, without zero units and further byte-order marks
    // A trailing odd byte cannot form a unit and is ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned unit = littleEndian ? (first | second << 8) : (second | first << 8);
        // Only a mark is dropped: characters such as U+5BFF share its 0xFF byte.
        if (unit == 0 || unit == 0xFEFF || unit == 0xFFFE)
            continue;
        units.push_back(static_cast<char>(unit & 0xFF));
        units.push_back(static_cast<char>(unit >> 8));
    }
    return Id3WideToGbk(units);
}

} // namespace

std::string DecodeId3FrameText(std::string_view body, bool mayHaveLanguage)
{
    if (body.empty())
        return {};
    const bool language = mayHaveLanguage && HasLanguageCode(body);
    switch (body.front()) {
    // The encoding byte is itself zero, so dropping zeros removes it; with a language, "\0eng\0hi"
    // becomes substr(4) "\0hi", which gives "hi".
    case 0x00: return WithoutZeroBytes(language ? body.substr(4) : body);
    case 0x01:
    // Encoding 2 is read like 1, so it too yields nothing without a mark.
    case 0x02: return DecodeUtf16(body.substr(language ? 4 : 1));
    case 0x03:
        if (language)
            body.remove_prefix(body.size() > 4 && body[4] == '\0' ? 5 : 4);
        else
            body.remove_prefix(1);
        return Id3WideToGbk(Id3Utf8ToWide(body));
    default: return {};
    }
}

std::string Id3WideToGbk(std::string_view utf16le)
{
    std::u16string units;
    units.reserve(utf16le.size() / 2);
    for (size_t i = 0; i + 1 < utf16le.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                                static_cast<unsigned char>(utf16le[i + 1]) << 8);
        // Decoding stops at the first zero unit, which is the terminator Id3Utf8ToWide appends.
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    if (units.empty())
        return {};
    const QString composed =
        QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).normalized(QString::NormalizationForm_C);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(composed.size()) * 2);
    for (const QChar c : composed) {
        bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
        bytes.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return ConvertEncoding(bytes, Encoding::Utf16Le, Encoding::Gbk);
}

std::string Id3Utf8ToWide(std::string_view utf8)
{
    // Only the bytes before the first zero are converted.
    const size_t zero = utf8.find('\0');
    if (zero != std::string_view::npos)
        utf8 = utf8.substr(0, zero);
    std::string wide = ConvertEncoding(utf8, Encoding::Utf8, Encoding::Utf16Le);
    wide.append(2, '\0');
    return wide;
}

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The string after an encoding byte: its ISO-8859-1 bytes, or a byte-order mark and UTF-16LE.
std::string EncodedString(std::string_view text, bool wide)
{
    if (!wide)
        return std::string(text);
    return "\xFF\xFE" + ConvertEncoding(text, Encoding::Gbk, Encoding::Utf16Le);
}

} // namespace

std::string EncodeId3Text(std::string_view gbk)
{
    const std::string text = WithoutZeroBytes(gbk);
    // Pure ASCII text goes out under encoding 0 byte for byte; any other byte selects encoding 1.
    const bool wide = !IsAscii(text);
    return std::string(1, wide ? '\x01' : '\0') + EncodedString(text, wide);
}

std::string EncodeId3DescribedText(std::string_view gbk)
{
    const std::string text = WithoutZeroBytes(gbk);
    const bool wide = !IsAscii(text);
    std::string body(1, wide ? '\x01' : '\0');
    body += "chi";
    // The empty description is a mark and a zero unit when wide, and a single zero byte otherwise.
    body += wide ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0');
    return body + EncodedString(text, wide);
}

std::string EncodeId3Link(std::string_view gbk)
{
    // These are the encoding byte 0 and the zero that ends an empty description.
    std::string link(2, '\0');
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const char c : ConvertEncoding(WithoutZeroBytes(gbk), Encoding::Gbk, Encoding::Utf8)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            link.push_back(c);
            continue;
        }
        // Each UTF-8 byte of 0x80 or more becomes three characters: é, C3 A9 in UTF-8, is written
        // as "%C3%A9".
        link.push_back('%');
        link.push_back(Hex[byte >> 4]);
        link.push_back(Hex[byte & 0x0F]);
    }
    return link;
}
