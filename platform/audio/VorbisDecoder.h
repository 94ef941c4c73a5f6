#pragma once

#include <memory>

#include "platform/audio/SourceDecoder.h"

class ByteSource;

// Ogg Vorbis through libvorbisfile, for sources whose bytes are all present
// (files and memory blocks): libvorbisfile reads where it likes and cannot wait.
class VorbisDecoder : public SourceDecoder
{
  public:
    // Opens the Vorbis headers; Valid tells whether they were found.
    explicit VorbisDecoder(ByteSource& source);
    ~VorbisDecoder() override;

    // Whether the source holds a Vorbis stream.
    bool Valid() const { return m_open; }
    Result Decode(std::vector<std::int16_t>& out) override;
    std::int64_t Seek(std::int64_t frame) override;
    std::int64_t LengthFrames() override;
    double InputBytesPerSecond() override;

    struct File;

  private:
    std::unique_ptr<File> m_file;
    bool m_open = false;
};
