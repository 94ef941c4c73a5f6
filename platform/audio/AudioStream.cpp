/*
 * Wraps a byte source and a decoder into one stream that the mixer pulls PCM from. Open picks a
 * decoder and decodes until the first frames give the rate and channel count; for a download it
 * also waits for a short pre-buffer. MixInto runs on the device's thread: it decodes ahead into
 * m_pcm, resamples by linear interpolation and adds volume-scaled samples into the shared mix. It
 * stalls when the source runs dry and stops at the end. The transport and volume calls take the
 * same m_mutex as MixInto, so each change lands between two mixing passes.
 */
#include "platform/audio/AudioStream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto OpenTimeout = std::chrono::seconds(15);
constexpr auto PreBufferTimeout = std::chrono::seconds(5);
// Audio the download must hold ahead before the stream (re)starts after waiting.
constexpr double PreBufferSeconds = 0.5;

} // namespace

AudioStream::AudioStream(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder> decoder)
    : m_source(std::move(source)), m_decoder(std::move(decoder))
{
}

std::shared_ptr<AudioStream> AudioStream::Open(std::unique_ptr<ByteSource> source, bool download)
{
    // One deadline covers the whole open: the header wait, the decode loop and the pre-buffer all
    // share these 15 seconds.
    auto deadline = std::chrono::steady_clock::now() + OpenTimeout;
    // Twelve bytes are what CreateDecoder reads to recognise the format.
    if (download)
        source->WaitFor(0, 12, deadline);
    if (source->Failed() || source->Available(0) == 0)
        return nullptr;
    std::unique_ptr<Decoder> decoder = CreateDecoder(*source);
    if (!decoder)
        return nullptr;
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<AudioStream> stream(new AudioStream(std::move(source), std::move(decoder)));
    ByteSource& src = *stream->m_source;
    Decoder& dec = *stream->m_decoder;
    for (;;) {
        Decoder::Result r = dec.Decode(stream->m_pcm);
        if (r == Decoder::Result::Frames && dec.Channels() > 0)
            break;
        // Only a download can get more bytes later; a memory or file source that needs more has
        // none to give, so it fails at once.
        if (r == Decoder::Result::End || !download || std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        if (r == Decoder::Result::NeedMore) {
            std::int64_t at = dec.InputOffset();
            // Asking for one byte more than is present wakes the wait as soon as anything new
            // arrives at the decoder's offset.
            src.WaitFor(at, src.Available(at) + 1, deadline);
        }
    }
    stream->m_rate = dec.Rate();
    stream->m_channels = dec.Channels();
    if (stream->m_rate <= 0 || stream->m_channels <= 0)
        return nullptr;
    if (download) {
        std::int64_t at = dec.InputOffset();
        // The pre-buffer wait is capped at 5 seconds and by the open deadline. For example, a
        // decoder reporting 16000 input bytes per second makes this wait for 8000 bytes.
        auto until = std::min(deadline, std::chrono::steady_clock::now() + PreBufferTimeout);
        src.WaitFor(at, static_cast<std::int64_t>(PreBufferSeconds * dec.InputBytesPerSecond()), until);
    }
    return stream;
}

std::int64_t AudioStream::BufferedFrames() const
{
    return static_cast<std::int64_t>(m_pcm.size() / m_channels) - static_cast<std::int64_t>(m_readFrame);
}

Decoder::Result AudioStream::DecodeUntil(std::int64_t frames)
{
    while (BufferedFrames() < frames) {
        // Once more than 16384 frames have been mixed, the mixed prefix is dropped so that m_pcm
        // does not grow for the whole stream. Note that m_readFrame counts frames, so the erase
        // multiplies it by the channel count.
        if (m_readFrame > 16384) {
            m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<std::ptrdiff_t>(m_readFrame * m_channels));
            m_readFrame = 0;
        }
        Decoder::Result r = m_decoder->Decode(m_pcm);
        if (r != Decoder::Result::Frames)
            return r;
    }
    return Decoder::Result::Frames;
}

bool AudioStream::Rebuffered()
{
    std::int64_t at = m_decoder->InputOffset();
    std::int64_t have = m_source->Available(at);
    // Playback resumes when half a second of input is present, or when the source ends right where
    // the present bytes stop. Otherwise Want asks the source to fetch from there.
    if (have >= PreBufferSeconds * m_decoder->InputBytesPerSecond() || m_source->EndsAt(at + have))
        return true;
    m_source->Want(at + have);
    return false;
}

void AudioStream::MixInto(std::int32_t* mix, int frames, int outputRate)
{
    std::lock_guard lock(m_mutex);
    if (m_run != Run::Playing)
        return;
    if (m_stalled) {
        if (!Rebuffered())
            return;
        m_stalled = false;
    }
    // For a 48000 Hz stream on a 44100 Hz device, step is about 1.088 and wanted is 3. At equal
    // rates, step is 1, wanted is 1 and m_phase stays 0.
    const double step = double(m_rate) / outputRate;
    const bool interpolate = m_rate != outputRate;
    // Interpolating needs the frame after every frame a step can reach.
    const auto wanted = interpolate ? static_cast<std::int64_t>(std::ceil(step)) + 1 : 1;
    const float volume = m_volume;
    // Counted here, not twice per frame: this runs for every frame the device plays.
    std::int64_t buffered = BufferedFrames();
    for (int i = 0; i < frames; ++i) {
        Decoder::Result r = Decoder::Result::Frames;
        if (buffered < wanted) {
            r = DecodeUntil(wanted);
            buffered = BufferedFrames();
        }
        // If the decoder needs more input, the position is held. If it reached the end, the stream
        // stops. Either way, the rest of this pass adds nothing.
        if (buffered <= 0) {
            if (r == Decoder::Result::NeedMore) {
                m_stalled = true; // silence, position held, until enough has arrived again
            } else {
                m_run = Run::Stopped;
                // After a seek, m_position starts wherever the decoder landed, so the played count
                // is taken as the exact length only for a stream that has never been seeked.
                if (!m_seeked)
                    m_endFrames = m_position;
            }
            return;
        }
        const std::int16_t* a = &m_pcm[m_readFrame * m_channels];
        // At the last buffered frame, b equals a, so the read never passes the buffer.
        const std::int16_t* b = buffered > 1 ? a + m_channels : a;
        // A mono stream feeds channel 0 to both sides; beyond two channels, only the first two are
        // mixed.
        int right = m_channels > 1 ? 1 : 0;
        float left = a[0] + float(m_phase) * (b[0] - a[0]);
        float rightValue = a[right] + float(m_phase) * (b[right] - a[right]);
        // The 32-bit sums let several streams add up without wrapping; the mixer clamps them to 16
        // bits afterwards.
        mix[2 * i] += static_cast<std::int32_t>(left * volume);
        mix[2 * i + 1] += static_cast<std::int32_t>(rightValue * volume);
        m_phase += step;
        double whole = std::floor(m_phase);
        m_phase -= whole;
        // Above the output rate a step can pass two frames; at the end of the data only the
        // frames that are there are passed, so the read point never leaves the buffer.
        const auto passed = std::min(static_cast<std::int64_t>(whole), buffered);
        m_readFrame += static_cast<std::size_t>(passed);
        m_position += passed;
        buffered -= passed;
    }
}

bool AudioStream::Play(bool restart)
{
    std::lock_guard lock(m_mutex);
    // A failed restart seek leaves the run state unchanged.
    if (restart && !SeekLocked(0))
        return false;
    // m_stalled is not cleared here, so a stalled stream still waits for Rebuffered.
    m_run = Run::Playing;
    return true;
}

bool AudioStream::Pause()
{
    std::lock_guard lock(m_mutex);
    if (m_run != Run::Playing)
        return false;
    m_run = Run::Paused;
    return true;
}

bool AudioStream::Stop()
{
    std::lock_guard lock(m_mutex);
    m_run = Run::Stopped;
    m_stalled = false;
    return true;
}

int AudioStream::State()
{
    std::lock_guard lock(m_mutex);
    switch (m_run) {
    case Run::Playing: return m_stalled ? 2 : 1;
    case Run::Paused: return 3;
    default: return 0;
    }
}

std::int64_t AudioStream::Position()
{
    std::lock_guard lock(m_mutex);
    // For example, frame 44100 of a stereo stream is byte 176400.
    return m_position * m_channels * 2;
}

bool AudioStream::SeekLocked(std::int64_t frame)
{
    // The decoder may land on a different frame than the one asked for; the position takes the
    // frame it landed on.
    std::int64_t landed = m_decoder->Seek(frame);
    if (landed < 0)
        return false;
    // The buffered PCM belongs to the old position.
    m_pcm.clear();
    m_readFrame = 0;
    m_phase = 0;
    m_position = landed;
    m_seeked = true;
    return true;
}

bool AudioStream::SetPosition(std::int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    // Bytes round down to whole frames: 1001 bytes of stereo PCM is frame 250.
    std::int64_t frame = bytes / (m_channels * 2);
    if (bytes < 0 || frame > LengthFramesLocked())
        return false;
    return SeekLocked(frame);
}

std::int64_t AudioStream::LengthFramesLocked()
{
    if (m_endFrames >= 0)
        return m_endFrames;
    // The result is never less than the frames already known to exist, even when the decoder's
    // estimate is -1.
    return std::max(m_decoder->LengthFrames(), m_position + BufferedFrames());
}

std::int64_t AudioStream::Length()
{
    std::lock_guard lock(m_mutex);
    return LengthFramesLocked() * m_channels * 2;
}

double AudioStream::BytesToSeconds(std::int64_t bytes) const
{
    // No lock is needed here: m_rate and m_channels are set only in Open.
    return double(bytes) / (double(m_rate) * m_channels * 2);
}

void AudioStream::SetVolume(float volume)
{
    std::lock_guard lock(m_mutex);
    // A NaN fails the comparison and becomes 0.
    m_volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; // NaN too
}

float AudioStream::Volume()
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}
