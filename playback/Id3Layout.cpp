#include "playback/Id3Layout.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "playback/Id3Text.h"

namespace {

using Field = std::string Id3Tag::*;

struct FrameKind
{
    Field field;
    std::string_view id23;
    std::string_view id22;
};

// In the order the writer writes them.
constexpr std::array<FrameKind, 12> TextFrames{{
    {&Id3Tag::year, "TYER", "TYE"},
    {&Id3Tag::title, "TIT2", "TT2"},
    {&Id3Tag::artist, "TPE1", "TP1"},
    {&Id3Tag::encoder, "TENC", "TEN"},
    {&Id3Tag::copyright, "TCOP", "TCR"},
    {&Id3Tag::track, "TRCK", "TRK"},
    {&Id3Tag::album, "TALB", "TAL"},
    {&Id3Tag::genre, "TCON", "TCO"},
    {&Id3Tag::composer, "TCOM", "TCM"},
    {&Id3Tag::url, "WXXX", "WXX"},
    {&Id3Tag::comment, "COMM", "COM"},
    {&Id3Tag::lyrics, "USLT", "ULT"},
}};

constexpr size_t HeaderBytes = 10;
constexpr size_t PaddingBytes = 50;
constexpr uint64_t MaxTagSize = 0x0FFFFFFF; // what 28 synchsafe bits can say

const FrameKind* TextFrameOf(std::string_view id, bool v23)
{
    for (const FrameKind& kind : TextFrames) {
        if (id == (v23 ? kind.id23 : kind.id22))
            return &kind;
    }
    return nullptr;
}

bool CarriesLanguage(const FrameKind& kind)
{
    return kind.field == &Id3Tag::comment || kind.field == &Id3Tag::lyrics;
}

// Reads like a file: a read or skip past the end stops at the end.
class ByteCursor
{
public:
    explicit ByteCursor(std::string_view bytes, size_t pos = 0) : m_bytes(bytes), m_pos(std::min(pos, bytes.size()))
    {
    }

    std::string_view Read(long long count)
    {
        if (count <= 0)
            return {};
        const size_t take = std::min(static_cast<unsigned long long>(count),
                                     static_cast<unsigned long long>(m_bytes.size() - m_pos));
        const std::string_view part = m_bytes.substr(m_pos, take);
        m_pos += take;
        return part;
    }

    void Skip(long long count) { Read(count); }
    size_t Pos() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_pos;
};

uint64_t BigEndian(std::string_view bytes)
{
    uint64_t value = 0;
    for (char c : bytes)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

uint64_t Synchsafe(std::string_view bytes)
{
    uint64_t value = 0;
    for (char c : bytes)
        value = value << 7 | (static_cast<unsigned char>(c) & 0x7F);
    return value;
}

// A version 2.3 frame size is a signed 32-bit number: one with the top bit set counts as "0 or less".
long long FrameSize23(std::string_view bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(BigEndian(bytes)));
}

void AppendBigEndian32(std::string& out, uint64_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendFrame(std::string& out, std::string_view id, std::string_view body)
{
    out += id;
    AppendBigEndian32(out, body.size());
    out.append(2, '\0');
    out += body;
}

std::string NewFrames(const Id3Tag& tag)
{
    std::string frames;
    for (const FrameKind& kind : TextFrames) {
        const std::string& text = tag.*kind.field;
        if (!text.empty())
            AppendFrame(frames, kind.id23, std::string(1, '\0') + text);
    }
    if (!tag.picture.empty()) {
        std::string body("\0image/jpeg\0\x03\0", 14);
        body += tag.picture;
        AppendFrame(frames, "APIC", body);
    }
    return frames;
}

bool IsWrittenFrame(std::string_view id)
{
    return id == "APIC" || TextFrameOf(id, true) != nullptr;
}

void ReadPicture(ByteCursor& cursor, long long size, bool v23, Id3Tag& tag)
{
    if (!v23) {
        cursor.Skip(6);
        tag.picture = std::string(cursor.Read(size - 6));
        return;
    }
    cursor.Skip(7); // the encoding byte and "image/"
    if (cursor.Read(3) == "png") {
        cursor.Skip(3);
        tag.picture = std::string(cursor.Read(size - 13));
    } else {
        cursor.Skip(4);
        tag.picture = std::string(cursor.Read(size - 14));
    }
}

// The old frames that survive a rewrite, each copied as it was. Only version 2.3 frames can stand
// in the new tag; a frame that runs past the old tag's end is broken and ends the walk.
std::string KeptFrames(std::string_view fileBytes, size_t oldEnd)
{
    std::string kept;
    ByteCursor cursor(fileBytes, HeaderBytes);
    while (cursor.Pos() < oldEnd && !cursor.AtEnd()) {
        const size_t start = cursor.Pos();
        const std::string_view id = cursor.Read(4);
        const long long size = FrameSize23(cursor.Read(4));
        if (size <= 0) {
            // Padding reads this way: kept in pieces of ten bytes, never beyond the old tag.
            kept += fileBytes.substr(start, std::min(HeaderBytes, oldEnd - start));
            cursor = ByteCursor(fileBytes, start + HeaderBytes);
            continue;
        }
        const uint64_t frameEnd = start + HeaderBytes + static_cast<uint64_t>(size);
        if (IsWrittenFrame(id)) {
            cursor.Skip(2 + size);
            continue;
        }
        if (frameEnd > oldEnd)
            break;
        kept += fileBytes.substr(start, frameEnd - start);
        cursor = ByteCursor(fileBytes, frameEnd);
    }
    return kept;
}

} // namespace

bool ParseId3Tag(std::string_view fileBytes, Id3Tag& tag)
{
    ByteCursor cursor(fileBytes);
    if (cursor.Read(3) != "ID3")
        return false;
    const std::string_view major = cursor.Read(1);
    const bool v23 = !major.empty() && static_cast<unsigned char>(major[0]) >= 3;
    cursor.Skip(2);
    const uint64_t end = Synchsafe(cursor.Read(4)) + HeaderBytes;
    do {
        const std::string_view id = cursor.Read(v23 ? 4 : 3);
        long long size;
        if (v23) {
            size = FrameSize23(cursor.Read(4));
            cursor.Skip(2);
        } else {
            size = static_cast<long long>(BigEndian(cursor.Read(3)));
        }
        if (size <= 0)
            continue;
        if (const FrameKind* kind = TextFrameOf(id, v23))
            tag.*kind->field = DecodeId3FrameText(cursor.Read(size), CarriesLanguage(*kind));
        else if (id == (v23 ? "APIC" : "PIC"))
            ReadPicture(cursor, size, v23, tag);
        else
            cursor.Skip(size);
    } while (cursor.Pos() < end && !cursor.AtEnd());
    return true;
}

std::optional<std::string> RewriteId3Tag(std::string_view fileBytes, const Id3Tag& tag)
{
    const std::string frames = NewFrames(tag);
    std::string kept;
    size_t oldEnd = 0;
    if (fileBytes.substr(0, 3) == "ID3") {
        if (fileBytes.size() < HeaderBytes)
            return std::nullopt;
        const uint64_t end = Synchsafe(fileBytes.substr(6, 4)) + HeaderBytes;
        // Cutting a tag that claims more than the file holds would cut the audio with it.
        if (end > fileBytes.size())
            return std::nullopt;
        oldEnd = static_cast<size_t>(end);
        // Version 2.2 frames have another layout: a 2.3 tag cannot carry them.
        if (static_cast<unsigned char>(fileBytes[3]) >= 3)
            kept = KeptFrames(fileBytes, oldEnd);
    }
    const uint64_t size = frames.size() + kept.size() + PaddingBytes;
    if (size > MaxTagSize)
        return std::nullopt;
    std::string out("ID3\x03\0\0", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<char>((size >> shift) & 0x7F));
    out.reserve(HeaderBytes + size + (fileBytes.size() - oldEnd));
    out += frames;
    out += kept;
    out.append(PaddingBytes, '\0');
    out += fileBytes.substr(oldEnd);
    return out;
}
