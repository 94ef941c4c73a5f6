#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "playback/Id3Tag.h"

// The tag layout over a file's bytes, read in pieces so that neither a large audio part nor a
// tag that claims a large size is ever held whole.

// The bytes the layout reads: a file, or bytes in memory.
class Id3Source
{
  public:
    virtual ~Id3Source() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to count bytes from pos, fewer at the end; nothing when the read failed.
    virtual std::optional<std::string> ReadAt(std::uint64_t pos, std::size_t count) const = 0;
};

class Id3BytesSource : public Id3Source
{
  public:
    explicit Id3BytesSource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::optional<std::string> ReadAt(std::uint64_t pos, std::size_t count) const override;

  private:
    std::string_view m_bytes;
};

// Takes the rewritten file piece by piece; false stops the rewrite.
using Id3Sink = std::function<bool(std::string_view)>;

// Reads the frames of the tag at the start of the source into tag; false, tag unchanged, when
// the source does not begin with "ID3". Every length is bounded by its frame and the source,
// and the frames read by a few thousand; a version 2.4 tag's frames are read as the version 2.3
// frames they become in a rewrite.
bool ParseId3Tag(const Id3Source& source, Id3Tag& tag);
bool ParseId3Tag(std::string_view fileBytes, Id3Tag& tag);

// The file with a new version 2.3 tag from the record in front of the audio: frames for the
// record's fields that differ from what the old tag gives, then the old frames that stay (those
// of kinds the writer does not write and those of fields left as they read, byte for byte from
// a version 2.3 tag, converted from a version 2.4 tag), then 50 bytes of padding.
// False (the sink may have had part of it) when the old tag's size runs past the end of the
// source, the new tag would be too large, a read failed or the sink refused.
bool StreamRewrittenId3Tag(const Id3Source& source, const Id3Tag& tag, const Id3Sink& sink);
std::optional<std::string> RewriteId3Tag(std::string_view fileBytes, const Id3Tag& tag);
