/*
 * Decodes RIFF WAVE with 8/16/24/32-bit integer or 32-bit float samples into interleaved 16-bit
 * samples. The first Decode parses the header, asking the source for more bytes until the fmt and
 * data chunks are found. Each later call then reads up to 4096 whole frames from m_input. DataEnd,
 * LengthFrames and Seek work from the data chunk's start, its declared size when known, and the
 * block alignment.
 */
#include "platform/audio/WavDecoder.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/ByteSource.h"

namespace {

constexpr std::int64_t FramesPerDecode = 4096;
constexpr std::int64_t HeaderSearchLimit = 1 << 20;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// 8-bit data is unsigned: 0 maps to -32768 and 255 to 32512. Floats are clamped to [-1, 1] and
// scaled by 32767.
std::int16_t ToSample16(const std::uint8_t* p, int bits, bool isFloat)
{
    if (isFloat) {
        float f;
        std::uint32_t raw = Le32(p);
        std::memcpy(&f, &raw, sizeof f);
        f = std::clamp(f, -1.0f, 1.0f);
        return static_cast<std::int16_t>(f * 32767.0f);
    }
    switch (bits) {
    case 8: return static_cast<std::int16_t>((p[0] - 128) << 8);
    case 16: return static_cast<std::int16_t>(Le16(p));
    default: // 24 and 32 bits: the two most significant bytes
        // Samples are little-endian, so the top bytes are the last two: bytes 1 and 2 of a 24-bit
        // sample, or 2 and 3 of a 32-bit one.
        return static_cast<std::int16_t>(p[bits / 8 - 2] | p[bits / 8 - 1] << 8);
    }
}

} // namespace

WavDecoder::WavDecoder(ByteSource& source) : SourceDecoder(source)
{
}

WavDecoder::Header WavDecoder::ReadHeader()
{
    std::uint8_t riff[12];
    if (m_source.Read(0, riff, 12) < 12)
        return m_source.EndsAt(m_source.Available(0)) ? Header::Invalid : Header::NeedMore;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Header::Invalid;
    bool haveFormat = false;
    for (std::int64_t at = 12; at < HeaderSearchLimit;) {
        std::uint8_t chunk[8];
        if (m_source.Read(at, chunk, 8) < 8)
            return m_source.EndsAt(at + m_source.Available(at)) ? Header::Invalid : Header::NeedMore;
        std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t fmt[40] = {};
            std::size_t want = std::min<std::size_t>(size, sizeof fmt);
            if (want < 16)
                return Header::Invalid;
            if (m_source.Read(at + 8, fmt, want) < want)
                return Header::NeedMore;
            int tag = Le16(fmt);
            if (tag == 0xFFFE && want >= 26)
                tag = Le16(fmt + 24); // the extensible format's sub-format
            m_channels = Le16(fmt + 2);
            m_rate = static_cast<int>(Le32(fmt + 4));
            m_blockAlign = Le16(fmt + 12);
            m_bits = Le16(fmt + 14);
            m_float = tag == 3;
            bool validInt = tag == 1 && (m_bits == 8 || m_bits == 16 || m_bits == 24 || m_bits == 32);
            bool validFloat = m_float && m_bits == 32;
            // The block alignment must match whole samples: stereo 16-bit needs 2 * 16 / 8 = 4
            // bytes per frame.
            if (!(validInt || validFloat) || m_channels < 1 || m_rate < 1000 || m_rate > 384000 ||
                m_blockAlign != m_channels * m_bits / 8)
                return Header::Invalid;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Header::Invalid;
            m_dataStart = at + 8;
            // 0 and all ones are what streaming writers leave when they cannot know the size.
            m_dataSize = (size == 0 || size == 0xFFFFFFFFu) ? -1 : std::int64_t(size);
            m_input = m_dataStart;
            return Header::Ready;
        }
        // Chunks are padded to even length, so a 25-byte chunk at 36 leads to the next at 36 + 8 +
        // 25 + 1 = 70, and the search stops past the first mebibyte.
        at += 8 + size + (size & 1);
    }
    return Header::Invalid;
}

// Returns the declared data end, cut to the file size when both are known. When the data size is
// unknown, it returns the file size, which may be negative.
std::int64_t WavDecoder::DataEnd()
{
    std::int64_t total = m_source.TotalSize();
    if (m_dataSize >= 0)
        return total >= 0 ? std::min(total, m_dataStart + m_dataSize) : m_dataStart + m_dataSize;
    return total;
}

Decoder::Result WavDecoder::Decode(std::vector<std::int16_t>& out)
{
    if (!m_ready) {
        Header h = ReadHeader();
        if (h == Header::Invalid)
            return Result::End;
        if (h == Header::NeedMore) {
            // Asks for the bytes right after those already present from the start.
            m_source.Want(m_source.Available(0));
            return Result::NeedMore;
        }
        m_ready = true;
    }
    std::int64_t end = DataEnd();
    std::int64_t frames = FramesPerDecode;
    if (end >= 0)
        frames = std::min(frames, (end - m_input) / m_blockAlign);
    if (frames <= 0)
        return Result::End;
    frames = std::min(frames, m_source.Available(m_input) / m_blockAlign);
    if (frames <= 0) {
        // When no whole frame is present, this returns End if the source stops there, otherwise a
        // request for the next bytes.
        if (m_source.EndsAt(m_input + m_source.Available(m_input)))
            return Result::End;
        m_source.Want(m_input + m_source.Available(m_input));
        return Result::NeedMore;
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(frames * m_blockAlign));
    m_source.Read(m_input, raw.data(), raw.size());
    m_input += static_cast<std::int64_t>(raw.size());
    int step = m_bits / 8;
    for (std::size_t i = 0; i < raw.size(); i += step)
        out.push_back(ToSample16(raw.data() + i, m_bits, m_float));
    return Result::Frames;
}

std::int64_t WavDecoder::Seek(std::int64_t frame)
{
    if (!m_ready)
        return -1;
    std::int64_t length = LengthFrames();
    if (length >= 0)
        frame = std::min(frame, length);
    // For example, frame 44100 with 4-byte frames and data at 44 lands at byte 176444.
    m_input = m_dataStart + frame * m_blockAlign;
    m_source.Want(m_input);
    return frame;
}

std::int64_t WavDecoder::LengthFrames()
{
    if (!m_ready)
        return -1;
    std::int64_t end = DataEnd();
    if (end < 0) // a stream without sizes: what has arrived so far
        end = m_input + m_source.Available(m_input);
    // A partial trailing frame is dropped, and an end before the data start gives 0.
    return std::max<std::int64_t>(0, (end - m_dataStart) / m_blockAlign);
}
