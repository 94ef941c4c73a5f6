#pragma once

#include <memory>

#include "platform/audio/Decoder.h"

class ByteSource;

// Ogg Vorbis through libvorbisfile, for sources whose bytes are all present
// (files and memory blocks): libvorbisfile reads where it likes and cannot wait.
class VorbisDecoder : public Decoder {
public:
    // Opens the Vorbis headers; Valid tells whether they were found.
    explicit VorbisDecoder(ByteSource& source);
    ~VorbisDecoder() override;
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Whether the source holds a Vorbis stream.
    bool Valid() const { return m_open; }
    Result Decode(std::vector<std::int16_t>& out) override;
    std::int64_t Seek(std::int64_t frame) override;
    int Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    std::int64_t LengthFrames() override;
    double InputBytesPerSecond() override;
    std::int64_t InputOffset() const override { return m_cursor; }

    struct File;

private:
    ByteSource& m_source;
    std::unique_ptr<File> m_file;
    std::int64_t m_cursor = 0;
    bool m_open = false;
    int m_rate = 0;
    int m_channels = 0;
};
