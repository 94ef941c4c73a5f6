#pragma once

#include "platform/audio/Decoder.h"

class ByteSource;

// PCM WAV (RIFF): integer samples of 8 to 32 bits and 32-bit float, plain or
// in the extensible format, converted to 16-bit.
class WavDecoder : public Decoder {
public:
    // Reads from source, which outlives the decoder.
    explicit WavDecoder(ByteSource& source);

    Result Decode(std::vector<std::int16_t>& out) override;
    std::int64_t Seek(std::int64_t frame) override;
    int Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    std::int64_t LengthFrames() override;
    double InputBytesPerSecond() override { return double(m_rate) * m_blockAlign; }
    std::int64_t InputOffset() const override { return m_input; }

private:
    enum class Header { Ready, NeedMore, Invalid };
    Header ReadHeader();
    std::int64_t DataEnd();

    ByteSource& m_source;
    bool m_ready = false;
    int m_rate = 0;
    int m_channels = 0;
    int m_bits = 0;
    bool m_float = false;
    int m_blockAlign = 0;
    std::int64_t m_dataStart = 0;
    std::int64_t m_dataSize = -1; // -1: to the end of the source
    std::int64_t m_input = 0;
};
