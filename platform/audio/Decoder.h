#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ByteSource;

// Turns a source's bytes into interleaved 16-bit PCM frames at the source's own
// rate and channel count. A decoder never blocks: when the bytes it needs are not
// there yet it answers NeedMore and asks the source for them.
class Decoder
{
  public:
    enum class Result { Frames, NeedMore, End };

    virtual ~Decoder() = default;
    // Decodes the next piece, appending its samples to out.
    virtual Result Decode(std::vector<std::int16_t>& out) = 0;
    // Moves to a PCM frame; answers the frame decoding goes on from, -1 on failure.
    virtual std::int64_t Seek(std::int64_t frame) = 0;
    // Sample rate, 0 until the first frame is decoded.
    virtual int Rate() const = 0;
    // Channel count, 0 until the first frame is decoded.
    virtual int Channels() const = 0;
    // Length in frames: exact when the data says it, else estimated; -1 when not even that.
    virtual std::int64_t LengthFrames() = 0;
    // Input bytes per second of audio, for buffering decisions.
    virtual double InputBytesPerSecond() = 0;
    // The source offset the decoder reads next.
    virtual std::int64_t InputOffset() const = 0;
};

// Picks the decoder for the source's first bytes (RIFF WAVE, Ogg Vorbis when all
// bytes are present, else MP3); nullptr when no decoder fits.
std::unique_ptr<Decoder> CreateDecoder(ByteSource& source);
