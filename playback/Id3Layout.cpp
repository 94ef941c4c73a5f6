#include "playback/Id3Layout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "playback/Id3Text.h"
#include "playback/Id3Version24.h"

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
// No real tag has more frames than this: a tag of millions of tiny frames is read and carried
// only this far, so that neither the walk's time nor the list of kept frames follows it.
constexpr std::size_t MaxFrameSteps = 4096;
// The bytes of version 2.4 frames held in memory while converted, all frames together.
constexpr std::uint64_t MaxConvertedBytes = 32 << 20;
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

std::string FrameHeader(std::string_view id, std::uint64_t bodySize)
{
    std::string header(id);
    AppendBigEndian32(header, bodySize);
    header.append(2, '\0');
    return header;
}

void AppendFrame(std::string& out, std::string_view id, std::string_view body)
{
    out += FrameHeader(id, body.size());
    out += body;
}

std::string_view PictureMimeType(std::string_view picture)
{
    return picture.starts_with("\x89PNG\r\n\x1A\n") ? "image/png" : "image/jpeg";
}

std::string FrameBody(const FrameKind& kind, std::string_view text)
{
    switch (kind.body) {
    case Body::Described: return EncodeId3DescribedText(text);
    case Body::Link: return EncodeId3Link(text);
    case Body::Text: break;
    }
    return EncodeId3Text(text);
}

// The frames of the record's fields that differ from the old tag's.
std::string NewFrames(const Id3Tag& tag, const Id3Tag& old)
{
    std::string frames;
    for (const FrameKind& kind : TextFrames) {
        const std::string& text = tag.*kind.field;
        if (!text.empty() && text != old.*kind.field)
            AppendFrame(frames, kind.id23, FrameBody(kind, text));
    }
    if (!tag.picture.empty() && tag.picture != old.picture) {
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
    return id.size() == 4 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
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

// Puts a frame's body into the record's field of its kind; other frames change nothing.
void StoreFrame(Id3Tag& tag, std::string_view id, std::string_view body, bool v23)
{
    if (const FrameKind* kind = TextFrameOf(id, v23))
        tag.*kind->field = DecodeId3FrameText(body, kind->body == Body::Described);
    else if (id == (v23 ? "APIC" : "PIC"))
        tag.picture = PictureOf(body, v23);
}

// The largest body of the frame's kind that is read; 0 for a frame the record has no field for.
long long ReadLimitOf(std::string_view id, bool v23)
{
    if (TextFrameOf(id, v23))
        return MaxTextFrame;
    return id == (v23 ? "APIC" : "PIC") ? MaxPictureFrame : 0;
}

struct Range
{
    std::uint64_t start;
    std::uint64_t length;
};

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

// A frame of the old tag as a version 2.3 frame: the bytes held (its header and, when they
// had to be converted, its body) and the bytes of the source that follow them.
struct OldFrame
{
    std::string id;
    std::string held;
    Range copied;

    std::uint64_t Size() const { return held.size() + copied.length; }
};

// The frame's body, when the record has a field for it and it is not too large to read.
std::optional<std::string> BodyOf(const Id3Source& source, const OldFrame& frame)
{
    const std::uint64_t size = frame.Size() - HeaderBytes;
    if (size > static_cast<std::uint64_t>(ReadLimitOf(frame.id, true)))
        return std::nullopt;
    std::string body = frame.held.substr(HeaderBytes);
    if (frame.copied.length > 0) {
        const std::optional<std::string> rest = source.ReadAt(frame.copied.start, frame.copied.length);
        if (!rest || rest->size() != frame.copied.length)
            return std::nullopt;
        body += *rest;
    }
    return body;
}

// The old frames into the record, the later frame of a kind winning.
void StoreFrames(const Id3Source& source, const std::vector<OldFrame>& frames, Id3Tag& tag)
{
    for (const OldFrame& frame : frames) {
        if (const std::optional<std::string> body = BodyOf(source, frame))
            StoreFrame(tag, frame.id, *body, true);
    }
}

struct FoundFrame
{
    std::string header;
    std::uint64_t bodyPos;
    std::uint64_t size;
};

// The frames of a version 2.3 or 2.4 tag between start and end. The walk ends at padding, at
// anything that is not a frame, at a frame that runs past the tag's end and after
// MaxFrameSteps steps; frames without a body are passed over.
std::vector<FoundFrame> WalkFrames(const Id3Source& source, std::uint64_t start, std::uint64_t end, bool synchsafeSizes)
{
    std::vector<FoundFrame> frames;
    std::uint64_t pos = start;
    for (std::size_t step = 0; step < MaxFrameSteps && pos + HeaderBytes <= end; ++step) {
        std::optional<std::string> header = source.ReadAt(pos, HeaderBytes);
        if (!header || header->size() < HeaderBytes || !IsFrameId(std::string_view(*header).substr(0, 4)))
            break;
        const std::string_view sizeBytes = std::string_view(*header).substr(4, 4);
        const long long size = synchsafeSizes ? static_cast<long long>(Synchsafe(sizeBytes)) : FrameSize23(sizeBytes);
        if (size <= 0) {
            pos += HeaderBytes;
            continue;
        }
        const std::uint64_t frameEnd = pos + HeaderBytes + static_cast<std::uint64_t>(size);
        if (frameEnd > end)
            break;
        frames.push_back({std::move(*header), pos + HeaderBytes, static_cast<std::uint64_t>(size)});
        pos = frameEnd;
    }
    return frames;
}

// A version 2.4 tag's frames that version 2.3 also has, converted where their bytes differ.
std::vector<OldFrame> Version24Frames(const Id3Source& source, std::string_view head, std::uint64_t end)
{
    const auto flags = static_cast<unsigned char>(head[5]);
    std::uint64_t start = HeaderBytes;
    if (flags & 0x40) {
        // The extended header's size counts its own bytes.
        const std::optional<std::string> extended = source.ReadAt(HeaderBytes, 4);
        if (!extended || extended->size() < 4)
            return {};
        start += Synchsafe(*extended);
    }
    const bool unsynchronised = (flags & 0x80) != 0;
    std::vector<OldFrame> frames;
    std::uint64_t converted = 0;
    for (const FoundFrame& found : WalkFrames(source, start, end, true)) {
        const std::string_view id24 = std::string_view(found.header).substr(0, 4);
        const std::string id(Version23IdOf(id24));
        if (id.empty())
            continue;
        const auto format = static_cast<unsigned char>(found.header[9]);
        const std::optional<std::string> first = source.ReadAt(found.bodyPos, 1);
        if (!first || first->empty())
            break;
        if (BodyFitsVersion23(id24, format, unsynchronised, first->front())) {
            frames.push_back({id, FrameHeader(id, found.size), {found.bodyPos, found.size}});
            continue;
        }
        // A converted body is held; UTF-8 can become twice as long as UTF-16.
        if (converted + 2 * found.size > MaxConvertedBytes)
            continue;
        const std::optional<std::string> stored = source.ReadAt(found.bodyPos, found.size);
        if (!stored || stored->size() != found.size)
            break;
        const std::optional<std::string> body = BodyAsVersion23(id24, format, unsynchronised, *stored);
        if (!body)
            continue;
        converted += body->size();
        frames.push_back({id, FrameHeader(id, body->size()) + *body, {found.bodyPos + found.size, 0}});
    }
    return frames;
}

// The old tag's frames that can stand in a version 2.3 tag: a plain version 2.3 tag's as they
// are, a version 2.4 tag's as version 2.3 frames. Version 2.2 frames have another layout, and
// an unsynchronised or extended version 2.3 tag changes the bytes of every frame: none of theirs.
std::vector<OldFrame> CarriedFrames(const Id3Source& source, std::string_view head)
{
    const std::uint64_t end = Synchsafe(head.substr(6, 4)) + HeaderBytes;
    if (head[3] == 4)
        return Version24Frames(source, head, end);
    std::vector<OldFrame> frames;
    if (head[3] != 3 || head[5] != 0)
        return frames;
    for (FoundFrame& found : WalkFrames(source, HeaderBytes, end, false)) {
        std::string id = found.header.substr(0, 4);
        frames.push_back({std::move(id), std::move(found.header), {found.bodyPos, found.size}});
    }
    return frames;
}

// Whether the record holds the field of the frame's kind as the old frames give it: those
// frames then stay as they were, byte for byte, and the writer writes none of its own.
bool Unchanged(std::string_view id, const Id3Tag& tag, const Id3Tag& old)
{
    if (id == "APIC")
        return tag.picture == old.picture;
    const FrameKind* kind = TextFrameOf(id, true);
    return kind && tag.*kind->field == old.*kind->field;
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
    const std::optional<std::string> head = source.ReadAt(0, HeaderBytes);
    if (!head || !head->starts_with("ID3"))
        return false;
    if (head->size() == HeaderBytes && (*head)[3] == 4) {
        StoreFrames(source, CarriedFrames(source, *head), tag);
        return true;
    }
    ByteCursor cursor(source, 3);
    const std::string major = cursor.Read(1);
    const bool v23 = !major.empty() && static_cast<unsigned char>(major[0]) >= 3;
    cursor.Skip(2);
    const std::uint64_t end = Synchsafe(cursor.Read(4)) + HeaderBytes;
    std::size_t steps = 0;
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
        // What a frame can hold is bounded by the file: only that counts against the limits.
        const auto held = static_cast<long long>(std::min<std::uint64_t>(size, source.Size() - cursor.Pos()));
        if (held > ReadLimitOf(id, v23)) {
            cursor.Skip(size);
            continue;
        }
        StoreFrame(tag, id, cursor.Read(size), v23);
    } while (++steps < MaxFrameSteps && cursor.Pos() < end && !cursor.AtEnd());
    return true;
}

bool ParseId3Tag(std::string_view fileBytes, Id3Tag& tag)
{
    return ParseId3Tag(Id3BytesSource(fileBytes), tag);
}

bool StreamRewrittenId3Tag(const Id3Source& source, const Id3Tag& tag, const Id3Sink& sink)
{
    const std::uint64_t fileSize = source.Size();
    std::vector<OldFrame> kept;
    std::uint64_t oldEnd = 0;
    Id3Tag old;
    const std::optional<std::string> head = source.ReadAt(0, HeaderBytes);
    if (!head)
        return false;
    if (head->starts_with("ID3")) {
        if (head->size() < HeaderBytes)
            return false;
        oldEnd = Synchsafe(std::string_view(*head).substr(6, 4)) + HeaderBytes;
        // Cutting a tag that claims more than the file holds would cut the audio with it.
        if (oldEnd > fileSize)
            return false;
        // Frames without a body and the old padding are not carried over (the walk passes over the
        // one and stops at the other). Kept as 10-byte pieces, as frames of size 0, the last
        // rewrite's 50 bytes of padding would come back in front of the next 50, and the tag would
        // grow by 50 bytes at every rewrite.
        kept = CarriedFrames(source, *head);
        StoreFrames(source, kept, old);
    }
    // Frames of kinds the writer does not write stay, and so do those whose field the record
    // left as they read: only what changed is written anew.
    std::erase_if(kept,
                  [&](const OldFrame& frame) { return IsWrittenFrame(frame.id) && !Unchanged(frame.id, tag, old); });
    const std::string frames = NewFrames(tag, old);
    std::uint64_t keptBytes = 0;
    for (const OldFrame& frame : kept)
        keptBytes += frame.Size();
    const std::uint64_t size = frames.size() + keptBytes + PaddingBytes;
    if (size > MaxTagSize)
        return false;
    std::string header("ID3\x03\0\0", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        header.push_back(static_cast<char>((size >> shift) & 0x7F));
    if (!sink(header) || !sink(frames))
        return false;
    for (const OldFrame& frame : kept) {
        if (!sink(frame.held) || !CopyRange(source, frame.copied, sink))
            return false;
    }
    return sink(std::string(PaddingBytes, '\0')) && CopyRange(source, {oldEnd, fileSize - oldEnd}, sink);
}

std::optional<std::string> RewriteId3Tag(std::string_view fileBytes, const Id3Tag& tag)
{
    std::string out;
    const bool written = StreamRewrittenId3Tag(Id3BytesSource(fileBytes), tag, [&out](std::string_view piece) {
        out += piece;
        return true;
    });
    if (!written)
        return std::nullopt;
    return out;
}
