#pragma once

#include "platform/audio/SourceDecoder.h"

class ByteSource;

// PCM WAV (RIFF): integer samples of 8 to 32 bits and 32-bit float, plain or
// in the extensible format, converted to 16-bit.
class WavDecoder : public SourceDecoder
{
  public:
    // Reads from source, which outlives the decoder.
    explicit WavDecoder(ByteSource& source);

    Result Decode(std::vector<std::int16_t>& out) override;
    std::int64_t Seek(std::int64_t frame) override;
    std::int64_t LengthFrames() override;
    double InputBytesPerSecond() override { return double(m_rate) * m_blockAlign; }

  private:
    enum class Header { Ready, NeedMore, Invalid };
    Header ReadHeader();
    std::int64_t DataEnd();

    bool m_ready = false;
    int m_bits = 0;
    bool m_float = false;
    int m_blockAlign = 0;
    std::int64_t m_dataStart = 0;
    std::int64_t m_dataSize = -1; // -1: to the end of the source
};
