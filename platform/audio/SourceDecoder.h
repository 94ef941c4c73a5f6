#pragma once

#include <cstdint>

#include "platform/audio/Decoder.h"

class ByteSource;

// What every decoder keeps: the source it reads from, the offset it reads next and
// the stream's format once known.
class SourceDecoder : public Decoder
{
  public:
    SourceDecoder(const SourceDecoder&) = delete;
    SourceDecoder& operator=(const SourceDecoder&) = delete;

    int Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    std::int64_t InputOffset() const override { return m_input; }

  protected:
    // Reads from source, which outlives the decoder.
    explicit SourceDecoder(ByteSource& source) : m_source(source) {}

    ByteSource& m_source;
    std::int64_t m_input = 0;
    int m_rate = 0;
    int m_channels = 0;
};
