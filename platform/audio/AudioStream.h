#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/ByteSource.h"
#include "platform/audio/Decoder.h"

// One playing (or playable) stream: its source, decoder, transport state and
// position. Positions count frames of the decoded 16-bit PCM at the stream's own
// rate; the mixer converts to the device's rate while mixing.
class AudioStream
{
  public:
    // Decodes the first frames of the source; for a download, first waits for
    // them and then for a short pre-buffer. nullptr when no audio is found in time.
    static std::shared_ptr<AudioStream> Open(std::unique_ptr<ByteSource> source, bool download);

    // Adds up to frames stereo frames at outputRate into mix (the mixer's thread).
    void MixInto(std::int32_t* mix, int frames, int outputRate);

    // Starts or resumes; restart moves to the start first.
    bool Play(bool restart);
    // Pauses a playing or stalled stream.
    bool Pause();
    // Stops, keeping the position.
    bool Stop();
    // 0 stopped, 1 playing, 2 stalled, 3 paused.
    int State();
    // Position in bytes of decoded PCM.
    std::int64_t Position();
    // Moves to a byte position; false beyond the length.
    bool SetPosition(std::int64_t bytes);
    // Length in bytes of decoded PCM, estimated when the data cannot tell.
    std::int64_t Length();
    // Seconds of a byte count.
    double BytesToSeconds(std::int64_t bytes) const;
    // Volume, 0 to 1.
    void SetVolume(float volume);
    // The volume.
    float Volume();

  private:
    AudioStream(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder> decoder);
    std::int64_t BufferedFrames() const;
    Decoder::Result DecodeUntil(std::int64_t frames);
    bool Rebuffered();
    bool SeekLocked(std::int64_t frame);
    std::int64_t LengthFramesLocked();

    enum class Run { Stopped, Playing, Paused };

    std::mutex m_mutex;
    std::unique_ptr<ByteSource> m_source;
    std::unique_ptr<Decoder> m_decoder;
    int m_rate = 0;
    int m_channels = 0;
    Run m_run = Run::Stopped;
    bool m_stalled = false;
    bool m_seeked = false;
    std::int64_t m_endFrames = -1;   // exact length, learnt by playing through
    std::vector<std::int16_t> m_pcm; // decoded frames not yet mixed start at m_readFrame
    std::size_t m_readFrame = 0;
    double m_phase = 0;          // between m_readFrame and the next frame, when resampling
    std::int64_t m_position = 0; // stream frame at m_readFrame
    float m_volume = 1.0f;
};
