/*
 * Decodes MP3 to interleaved 16-bit samples with libmpg123 in feed mode. Decode asks the library
 * for a frame, and whenever it needs input, Feed copies the next bytes at m_input from the source.
 * Seek lets the library choose a frame and the byte offset to resume feeding from, and moves
 * m_input there. Without a handle, every method returns End or -1.
 */
#include "platform/audio/Mp3Decoder.h"

#include <algorithm>
#include <cstdio>

#include <mpg123.h>

#include "platform/audio/ByteSource.h"

namespace {

constexpr std::size_t FeedChunk = 16384;

} // namespace

Mp3Decoder::Mp3Decoder(ByteSource& source) : SourceDecoder(source)
{
    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (!m_handle)
        return;
    // Fuzzy lets seeks fall back to estimates, and quiet keeps library messages off standard
    // error.
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_FUZZY | MPG123_QUIET, 0.0);
    // Always 16-bit output, whatever rate and channel count the file has.
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The handle is dropped on failure, so later calls see null and stop at once.
    if (mpg123_open_feed(m_handle) != MPG123_OK) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}

Mp3Decoder::~Mp3Decoder()
{
    if (m_handle)
        mpg123_delete(m_handle);
}

bool Mp3Decoder::Feed()
{
    std::int64_t available = m_source.Available(m_input);
    // With nothing at m_input, Want asks the source to bring that offset, and no progress is
    // reported.
    if (available <= 0) {
        m_source.Want(m_input);
        return false;
    }
    unsigned char buffer[FeedChunk];
    std::size_t n = m_source.Read(m_input, buffer, std::min<std::size_t>(FeedChunk, available));
    if (n == 0)
        return false;
    mpg123_feed(m_handle, buffer, n);
    m_input += static_cast<std::int64_t>(n);
    return true;
}

Decoder::Result Mp3Decoder::Decode(std::vector<std::int16_t>& out)
{
    if (!m_handle)
        return Result::End;
    for (;;) {
        // This is checked on each pass because the source may learn its size only later, and the
        // size is given just once.
        if (!m_sizeGiven && m_source.TotalSize() >= 0) {
            // Lets libmpg123 estimate length and seek targets of files without a Xing header.
            mpg123_set_filesize(m_handle, m_source.TotalSize());
            m_sizeGiven = true;
        }
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        int rc = mpg123_decode_frame(m_handle, &frameNumber, &audio, &bytes);
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            m_rate = static_cast<int>(rate);
            m_channels = channels;
            continue;
        }
        if (rc == MPG123_OK) {
            // Frames without data, or frames arriving before any format, are skipped.
            if (bytes == 0 || m_channels == 0)
                continue;
            const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
            out.insert(out.end(), samples, samples + bytes / sizeof(std::int16_t));
            return Result::Frames;
        }
        if (rc == MPG123_NEED_MORE) {
            // Only when Feed adds nothing does the call return: End if the source stops at
            // m_input, otherwise NeedMore so the caller retries later.
            if (Feed())
                continue;
            return m_source.EndsAt(m_input) ? Result::End : Result::NeedMore;
        }
        return Result::End;
    }
}

std::int64_t Mp3Decoder::Seek(std::int64_t frame)
{
    if (!m_handle)
        return -1;
    off_t inputOffset = 0;
    // The library returns the frame it reached and sets inputOffset to where feeding must resume.
    off_t landed = mpg123_feedseek(m_handle, static_cast<off_t>(frame), SEEK_SET, &inputOffset);
    if (landed < 0)
        return -1;
    m_input = inputOffset;
    m_source.Want(m_input);
    return landed;
}

std::int64_t Mp3Decoder::LengthFrames()
{
    if (!m_handle || m_rate == 0)
        return -1;
    off_t length = mpg123_length(m_handle);
    if (length > 0)
        return length;
    // No frame count and no file size: estimate from what has arrived so far.
    std::int64_t bytes = m_source.TotalSize();
    if (bytes < 0)
        bytes = m_input + m_source.Available(m_input);
    // For example, 4,000,000 bytes at 16000 bytes per second give 250 s, which times 44100 Hz is
    // 11,025,000 frames.
    return static_cast<std::int64_t>(bytes / InputBytesPerSecond() * m_rate);
}

double Mp3Decoder::InputBytesPerSecond()
{
    mpg123_frameinfo info{};
    if (m_handle && mpg123_info(m_handle, &info) == MPG123_OK && info.bitrate > 0)
        return info.bitrate * 125.0;
    return 16000.0;
}
