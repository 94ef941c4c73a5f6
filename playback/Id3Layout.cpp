#include "playback/Id3Layout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "playback/Id3Text.h"

namespace {

using Field = std::string Id3Tag::*;

enum class Body { Text, Described, Link };

struct FrameKind
{
    Field field;
    std::string_view id23;
    std::string_view id22;
    Body body = Body::Text;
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
    {&Id3Tag::url, "WXXX", "WXX", Body::Link},
    {&Id3Tag::comment, "COMM", "COM", Body::Described},
    {&Id3Tag::lyrics, "USLT", "ULT", Body::Described},
}};

constexpr std::size_t HeaderBytes = 10;
constexpr std::size_t PaddingBytes = 50;
constexpr std::uint64_t MaxTagSize = 0x0FFFFFFF; // what 28 synchsafe bits can say
// Frames larger than these are passed over when read: no cover or text is that large, and a
// file that claims one cannot make the program hold it.
constexpr long long MaxTextFrame = 1 << 20;
constexpr long long MaxPictureFrame = 16 << 20;
// The piece in which audio and kept frames are copied.
constexpr std::size_t CopyPiece = 1 << 16;

const FrameKind* TextFrameOf(std::string_view id, bool v23)
{
    for (const FrameKind& kind : TextFrames) {
        if (id == (v23 ? kind.id23 : kind.id22))
            return &kind;
    }
    return nullptr;
}

std::uint64_t BigEndian(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (char c : bytes)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

std::uint64_t Synchsafe(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (char c : bytes)
        value = value << 7 | (static_cast<unsigned char>(c) & 0x7F);
    return value;
}

// A version 2.3 frame size is a signed 32-bit number: one with the top bit set counts as "0 or less".
long long FrameSize23(std::string_view bytes)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(BigEndian(bytes)));
}

void AppendBigEndian32(std::string& out, std::uint64_t value)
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

std::string_view PictureMimeType(std::string_view picture)
{
    return picture.starts_with("\x89PNG\r\n\x1A\n") ? "image/png" : "image/jpeg";
}

std::string FrameBody(const FrameKind& kind, std::string_view text)
{
    switch (kind.body) {
    case Body::Described:
        return EncodeId3DescribedText(text);
    case Body::Link:
        return EncodeId3Link(text);
    case Body::Text:
        break;
    }
    return EncodeId3Text(text);
}

std::string NewFrames(const Id3Tag& tag)
{
    std::string frames;
    for (const FrameKind& kind : TextFrames) {
        const std::string& text = tag.*kind.field;
        if (!text.empty())
            AppendFrame(frames, kind.id23, FrameBody(kind, text));
    }
    if (!tag.picture.empty()) {
        std::string body(1, '\0');
        body += PictureMimeType(tag.picture);
        body += std::string("\0\x03\0", 3);
        body += tag.picture;
        AppendFrame(frames, "APIC", body);
    }
    return frames;
}

bool IsWrittenFrame(std::string_view id)
{
    return id == "APIC" || TextFrameOf(id, true) != nullptr;
}

// A version 2.3 frame id: four capitals or digits. Padding and garbage are not.
bool IsFrameId(std::string_view id)
{
    return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// Reads like a file: a read or skip past the end stops at the end, a failed read too.
class ByteCursor
{
public:
    ByteCursor(const Id3Source& source, std::uint64_t pos) : m_source(source), m_size(source.Size())
    {
        m_pos = std::min(pos, m_size);
    }

    std::string Read(long long count)
    {
        if (count <= 0 || AtEnd())
            return {};
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - m_pos));
        std::optional<std::string> part = m_source.ReadAt(m_pos, take);
        if (!part) {
            m_pos = m_size;
            return {};
        }
        m_pos += part->size();
        return std::move(*part);
    }

    void Skip(long long count)
    {
        if (count > 0)
            m_pos += std::min<std::uint64_t>(count, m_size - m_pos);
    }

    std::uint64_t Pos() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_size; }

private:
    const Id3Source& m_source;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
};

// The picture inside its frame's body: after the encoding byte, "image/" and a MIME type
// taken to be "png" or else "jpeg", the picture type and an empty description.
std::string PictureOf(std::string_view body, bool v23)
{
    std::size_t head = 6; // version 2.2: encoding, a 3-letter format, type, description end
    if (v23)
        head = body.size() >= 10 && body.substr(7, 3) == "png" ? 13 : 14;
    return body.size() > head ? std::string(body.substr(head)) : std::string();
}

struct Range
{
    std::uint64_t start;
    std::uint64_t length;
};

// The old frames that survive a rewrite, each copied as it was. The walk ends at padding, at
// anything that is not a frame and at a frame that runs past the old tag's end; frames without
// a body are dropped.
std::vector<Range> KeptFrames(const Id3Source& source, std::uint64_t oldEnd)
{
    std::vector<Range> kept;
    std::uint64_t pos = HeaderBytes;
    while (pos + HeaderBytes <= oldEnd) {
        const std::optional<std::string> header = source.ReadAt(pos, HeaderBytes);
        if (!header || header->size() < HeaderBytes)
            break;
        const std::string_view id = std::string_view(*header).substr(0, 4);
        if (!IsFrameId(id))
            break;
        const long long size = FrameSize23(std::string_view(*header).substr(4, 4));
        if (size <= 0) {
            pos += HeaderBytes;
            continue;
        }
        const std::uint64_t frameEnd = pos + HeaderBytes + static_cast<std::uint64_t>(size);
        if (frameEnd > oldEnd)
            break;
        if (!IsWrittenFrame(id))
            kept.push_back({pos, frameEnd - pos});
        pos = frameEnd;
    }
    return kept;
}

bool CopyRange(const Id3Source& source, Range range, const Id3Sink& sink)
{
    while (range.length > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(range.length, CopyPiece));
        const std::optional<std::string> bytes = source.ReadAt(range.start, piece);
        if (!bytes || bytes->size() != piece || !sink(*bytes))
            return false;
        range.start += piece;
        range.length -= piece;
    }
    return true;
}

} // namespace

std::optional<std::string> Id3BytesSource::ReadAt(std::uint64_t pos, std::size_t count) const
{
    if (pos >= m_bytes.size())
        return std::string();
    return std::string(m_bytes.substr(static_cast<std::size_t>(pos), count));
}

bool ParseId3Tag(const Id3Source& source, Id3Tag& tag)
{
    ByteCursor cursor(source, 0);
    if (cursor.Read(3) != "ID3")
        return false;
    const std::string major = cursor.Read(1);
    const bool v23 = !major.empty() && static_cast<unsigned char>(major[0]) >= 3;
    cursor.Skip(2);
    const std::uint64_t end = Synchsafe(cursor.Read(4)) + HeaderBytes;
    do {
        const std::string id = cursor.Read(v23 ? 4 : 3);
        long long size;
        if (v23) {
            size = FrameSize23(cursor.Read(4));
            cursor.Skip(2);
        } else {
            size = static_cast<long long>(BigEndian(cursor.Read(3)));
        }
        if (size <= 0)
            continue;
        const FrameKind* kind = TextFrameOf(id, v23);
        const bool picture = id == (v23 ? "APIC" : "PIC");
        // What a frame can hold is bounded by the file: only that counts against the limits.
        const auto held = static_cast<long long>(std::min<std::uint64_t>(size, source.Size() - cursor.Pos()));
        if ((kind && held > MaxTextFrame) || (picture && held > MaxPictureFrame) || (!kind && !picture)) {
            cursor.Skip(size);
            continue;
        }
        const std::string body = cursor.Read(size);
        if (kind)
            tag.*kind->field = DecodeId3FrameText(body, kind->body == Body::Described);
        else
            tag.picture = PictureOf(body, v23);
    } while (cursor.Pos() < end && !cursor.AtEnd());
    return true;
}

bool ParseId3Tag(std::string_view fileBytes, Id3Tag& tag)
{
    return ParseId3Tag(Id3BytesSource(fileBytes), tag);
}

bool StreamRewrittenId3Tag(const Id3Source& source, const Id3Tag& tag, const Id3Sink& sink)
{
    const std::uint64_t fileSize = source.Size();
    std::vector<Range> kept;
    std::uint64_t oldEnd = 0;
    const std::optional<std::string> head = source.ReadAt(0, HeaderBytes);
    if (!head)
        return false;
    if (head->starts_with("ID3")) {
        if (head->size() < HeaderBytes)
            return false;
        const std::uint64_t end = Synchsafe(std::string_view(*head).substr(6, 4)) + HeaderBytes;
        // Cutting a tag that claims more than the file holds would cut the audio with it.
        if (end > fileSize)
            return false;
        oldEnd = end;
        // Only the frames of a plain version 2.3 tag can stand in the new one: version 2.2
        // frames have another layout, version 2.4 sizes are synchsafe, and unsynchronised or
        // extended tags change the bytes of every frame.
        if ((*head)[3] == 3 && (*head)[5] == 0)
            kept = KeptFrames(source, oldEnd);
    }
    const std::string frames = NewFrames(tag);
    std::uint64_t keptBytes = 0;
    for (const Range& range : kept)
        keptBytes += range.length;
    const std::uint64_t size = frames.size() + keptBytes + PaddingBytes;
    if (size > MaxTagSize)
        return false;
    std::string header("ID3\x03\0\0", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        header.push_back(static_cast<char>((size >> shift) & 0x7F));
    if (!sink(header) || !sink(frames))
        return false;
    for (const Range& range : kept) {
        if (!CopyRange(source, range, sink))
            return false;
    }
    return sink(std::string(PaddingBytes, '\0')) && CopyRange(source, {oldEnd, fileSize - oldEnd}, sink);
}

std::optional<std::string> RewriteId3Tag(std::string_view fileBytes, const Id3Tag& tag)
{
    std::string out;
    const bool written =
        StreamRewrittenId3Tag(Id3BytesSource(fileBytes), tag, [&out](std::string_view piece) {
            out += piece;
            return true;
        });
    if (!written)
        return std::nullopt;
    return out;
}
