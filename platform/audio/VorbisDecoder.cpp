/*
 * Decodes Ogg Vorbis with libvorbisfile through I/O callbacks that read the ByteSource at the
 * decoder's own m_input, so InputOffset follows wherever the library reads or seeks. The
 * constructor opens the headers and takes rate and channels, and Decode, Seek and LengthFrames
 * then call the library on that open file.
 */
#include "platform/audio/VorbisDecoder.h"

#include <cstdio>

#include <vorbis/vorbisfile.h>

#include "platform/audio/ByteSource.h"

struct VorbisDecoder::File
{
    OggVorbis_File vf{};
};

namespace {

// Where libvorbisfile reads: the source and the decoder's cursor in it.
struct Cursor
{
    ByteSource* source;
    std::int64_t* at;
};

// Works like fread and returns whole elements: 10 bytes read with size 4 give 2.
size_t ReadBytes(void* out, size_t size, size_t count, void* user)
{
    Cursor& d = *static_cast<Cursor*>(user);
    std::size_t n = d.source->Read(*d.at, out, size * count);
    *d.at += static_cast<std::int64_t>(n);
    return size ? n / size : 0;
}

int SeekBytes(void* user, ogg_int64_t offset, int whence)
{
    Cursor& d = *static_cast<Cursor*>(user);
    // SEEK_END counts from TotalSize, which is negative for a source of unknown size, and a
    // negative target is refused.
    std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? *d.at : d.source->TotalSize();
    if (base + offset < 0)
        return -1;
    *d.at = base + offset;
    return 0;
}

// Called by the library when the file is cleared, and frees the cookie made in the constructor.
int CloseCursor(void* user)
{
    delete static_cast<Cursor*>(user);
    return 0;
}

long TellBytes(void* user)
{
    Cursor& d = *static_cast<Cursor*>(user);
    return static_cast<long>(*d.at);
}

} // namespace

VorbisDecoder::VorbisDecoder(ByteSource& source) : SourceDecoder(source), m_file(std::make_unique<File>())
{
    auto* cookie = new Cursor{&m_source, &m_input};
    ov_callbacks callbacks{ReadBytes, SeekBytes, CloseCursor, TellBytes};
    // When opening fails, the cookie is freed here, since ov_clear never runs while m_open stays
    // false.
    if (ov_open_callbacks(cookie, &m_file->vf, nullptr, 0, callbacks) != 0) {
        delete cookie;
        return;
    }
    vorbis_info* info = ov_info(&m_file->vf, -1);
    m_rate = static_cast<int>(info->rate);
    m_channels = info->channels;
    m_open = true;
}

VorbisDecoder::~VorbisDecoder()
{
    if (m_open)
        ov_clear(&m_file->vf);
}

Decoder::Result VorbisDecoder::Decode(std::vector<std::int16_t>& out)
{
    if (!m_open)
        return Result::End;
    char buffer[8192];
    int section = 0;
    for (;;) {
        // Asks for little-endian, 16-bit, signed output. n counts bytes, so it yields n / 2
        // interleaved samples.
        long n = ov_read(&m_file->vf, buffer, sizeof buffer, 0, 2, 1, &section);
        // A hole in the stream is skipped and reading is retried, while end of file and errors end
        // decoding.
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            return Result::End;
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        out.insert(out.end(), samples, samples + n / 2);
        return Result::Frames;
    }
}

std::int64_t VorbisDecoder::Seek(std::int64_t frame)
{
    // The PCM seek is exact, so the requested frame is the one reached.
    if (!m_open || ov_pcm_seek(&m_file->vf, frame) != 0)
        return -1;
    return frame;
}

std::int64_t VorbisDecoder::LengthFrames()
{
    return m_open ? static_cast<std::int64_t>(ov_pcm_total(&m_file->vf, -1)) : -1;
}

double VorbisDecoder::InputBytesPerSecond()
{
    // This is the average bitrate of the whole stream in bits per second, divided by 8 for bytes.
    // For example, 160000 gives 20000, and values of 0 or less fall back to 16000.
    long bitrate = m_open ? ov_bitrate(&m_file->vf, -1) : 0;
    return bitrate > 0 ? bitrate / 8.0 : 16000.0;
}
