#pragma once

#include "platform/audio/SourceDecoder.h"

struct mpg123_handle_struct;
class ByteSource;

// MP3 through libmpg123 in feed mode: bytes are fed from the source as decoding
// needs them, so missing bytes mean "wait", never a broken stream. Seeks use the
// Xing table of contents or the bitrate (fuzzy seeks).
class Mp3Decoder : public SourceDecoder
{
  public:
    // Reads from source, which outlives the decoder.
    explicit Mp3Decoder(ByteSource& source);
    ~Mp3Decoder() override;

    Result Decode(std::vector<std::int16_t>& out) override;
    std::int64_t Seek(std::int64_t frame) override;
    std::int64_t LengthFrames() override;
    double InputBytesPerSecond() override;

  private:
    bool Feed();

    mpg123_handle_struct* m_handle = nullptr;
    bool m_sizeGiven = false;
};
