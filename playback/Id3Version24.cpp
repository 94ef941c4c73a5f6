#include "playback/Id3Version24.h"

#include <algorithm>
#include <array>

#include "platform/system/Iconv.h"
#include "playback/Id3Text.h"

namespace {

// Where a body's texts stand: after the encoding byte all of it is texts; after a language
// code too; or one text (a description) and then bytes that are not text.
enum class Layout { Texts, LanguageTexts, Link, Picture, Bytes, Year };

// The text frames of version 2.3 (TXXX's description and value are texts as well).
constexpr std::array<std::string_view, 39> TextIds{
    "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TDAT", "TDLY", "TENC", "TEXT", "TFLT", "TIME", "TIT1", "TIT2",
    "TIT3", "TKEY", "TLAN", "TLEN", "TMED", "TOAL", "TOFN", "TOLY", "TOPE", "TORY", "TOWN", "TPE1", "TPE2",
    "TPE3", "TPE4", "TPOS", "TPUB", "TRCK", "TRDA", "TRSN", "TRSO", "TSIZ", "TSRC", "TSSE", "TYER", "TXXX"};
// Frames whose bodies both versions lay out alike, without texts of an encoding.
constexpr std::array<std::string_view, 13> ByteIds{"WCOM", "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY",
                                                   "WPUB", "UFID", "PRIV", "POPM", "PCNT", "MCDI"};

constexpr unsigned char Grouped = 0x40;
constexpr unsigned char Compressed = 0x08;
constexpr unsigned char Encrypted = 0x04;
constexpr unsigned char Unsynchronised = 0x02;
constexpr unsigned char DataLength = 0x01;

std::optional<Layout> LayoutOf(std::string_view id)
{
    if (id == "TDRC")
        return Layout::Year;
    if (std::find(TextIds.begin(), TextIds.end(), id) != TextIds.end())
        return Layout::Texts;
    if (id == "COMM" || id == "USLT")
        return Layout::LanguageTexts;
    if (id == "WXXX")
        return Layout::Link;
    if (id == "APIC")
        return Layout::Picture;
    if (std::find(ByteIds.begin(), ByteIds.end(), id) != ByteIds.end())
        return Layout::Bytes;
    return std::nullopt;
}

// Unsynchronisation put a zero after every 0xFF; the stored bytes without them.
std::string Resynchronised(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == '\xFF' && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

// The first text of the bytes in the encoding, and what follows its terminator (nothing when
// the text runs to the end).
std::pair<std::string_view, std::string_view> SplitText(std::string_view bytes, char encoding)
{
    const bool wide = encoding == 1 || encoding == 2;
    std::size_t end = 0;
    if (!wide) {
        end = bytes.find('\0');
    } else {
        end = std::string_view::npos;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
                end = i;
                break;
            }
        }
    }
    if (end == std::string_view::npos)
        return {bytes, {}};
    return {bytes.substr(0, end), bytes.substr(end + (wide ? 2 : 1))};
}

// A text of encoding 2 (UTF-16 big-endian) or 3 (UTF-8) as version 2.3's encoding 1 has it.
std::string AsUtf16WithMark(std::string_view text, char encoding)
{
    std::string out("\xFF\xFE", 2);
    if (encoding == 3)
        return out + ConvertEncoding(text, Encoding::Utf8, Encoding::Utf16Le);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(text[i + 1]);
        out.push_back(text[i]);
    }
    return out;
}

// The body with its texts in version 2.3's encodings.
std::optional<std::string> WithVersion23Texts(std::string_view body, Layout layout)
{
    if (layout == Layout::Bytes)
        return std::string(body);
    if (body.empty())
        return std::nullopt;
    const char encoding = body.front();
    if (encoding == 0 || encoding == 1)
        return std::string(body);
    if (encoding != 2 && encoding != 3)
        return std::nullopt;
    std::string out(1, '\x01');
    body.remove_prefix(1);
    if (layout == Layout::LanguageTexts) {
        if (body.size() < 3)
            return std::nullopt;
        out += body.substr(0, 3);
        body.remove_prefix(3);
    }
    if (layout == Layout::Picture) {
        // The MIME type is ISO-8859-1 in both versions; the picture type byte follows it.
        const std::size_t mimeEnd = body.find('\0');
        if (mimeEnd == std::string_view::npos || mimeEnd + 2 > body.size())
            return std::nullopt;
        out += body.substr(0, mimeEnd + 2);
        body.remove_prefix(mimeEnd + 2);
    }
    for (bool first = true; first || !body.empty(); first = false) {
        const auto [text, rest] = SplitText(body, encoding);
        if (!first)
            out.append(2, '\0');
        out += AsUtf16WithMark(text, encoding);
        body = rest;
        if (layout == Layout::Link || layout == Layout::Picture) {
            // A link stays ISO-8859-1, a picture its bytes.
            out.append(2, '\0');
            out += body;
            break;
        }
    }
    return out;
}

} // namespace

std::string_view Version23IdOf(std::string_view id24)
{
    const std::optional<Layout> layout = LayoutOf(id24);
    if (!layout)
        return {};
    return *layout == Layout::Year ? std::string_view("TYER") : id24;
}

bool BodyFitsVersion23(std::string_view id24, unsigned char formatFlags, bool tagUnsynchronised, char encodingByte)
{
    const std::optional<Layout> layout = LayoutOf(id24);
    if (!layout || *layout == Layout::Year || tagUnsynchronised ||
        (formatFlags & (Grouped | Compressed | Encrypted | Unsynchronised | DataLength)) != 0)
        return false;
    return *layout == Layout::Bytes || encodingByte == 0 || encodingByte == 1;
}

std::optional<std::string> BodyAsVersion23(std::string_view id24, unsigned char formatFlags, bool tagUnsynchronised,
                                           std::string_view body)
{
    const std::optional<Layout> layout = LayoutOf(id24);
    if (!layout || (formatFlags & (Compressed | Encrypted)) != 0)
        return std::nullopt;
    // The flags' own bytes come first, in the order of the flags.
    const std::size_t extra = ((formatFlags & Grouped) ? 1 : 0) + ((formatFlags & DataLength) ? 4 : 0);
    if (body.size() < extra)
        return std::nullopt;
    body.remove_prefix(extra);
    std::string stored;
    if (tagUnsynchronised || (formatFlags & Unsynchronised)) {
        stored = Resynchronised(body);
        body = stored;
    }
    if (*layout != Layout::Year)
        return WithVersion23Texts(body, *layout);
    // TDRC holds a time stamp ("2015-03-01T20:00"); TYER only its year.
    const std::optional<std::string> texts = WithVersion23Texts(body, Layout::Texts);
    if (!texts)
        return std::nullopt;
    const std::string time = DecodeId3FrameText(*texts, false);
    if (time.size() < 4 || !std::all_of(time.begin(), time.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::string(1, '\0') + time.substr(0, 4);
}
