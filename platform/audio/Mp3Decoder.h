#pragma once

#include "platform/audio/Decoder.h"

struct mpg123_handle_struct;
class ByteSource;

// MP3 through libmpg123 in feed mode: bytes are fed from the source as decoding
// needs them, so missing bytes mean "wait", never a broken stream. Seeks use the
// Xing table of contents or the bitrate (fuzzy seeks).
class Mp3Decoder : public Decoder {
public:
    // Reads from source, which outlives the decoder.
    explicit Mp3Decoder(ByteSource& source);
    ~Mp3Decoder() override;
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    Result Decode(std::vector<std::int16_t>& out) override;
    std::int64_t Seek(std::int64_t frame) override;
    int Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    std::int64_t LengthFrames() override;
    double InputBytesPerSecond() override;
    std::int64_t InputOffset() const override { return m_input; }

private:
    bool Feed();

    ByteSource& m_source;
    mpg123_handle_struct* m_handle = nullptr;
    std::int64_t m_input = 0;
    int m_rate = 0;
    int m_channels = 0;
    bool m_sizeGiven = false;
};
