/*
 * Chooses a decoder from the source's first 12 bytes: RIFF WAVE goes to WAV, OggS to Vorbis, and
 * anything else is tried as MP3.
 */
#include "platform/audio/Decoder.h"

#include <cstring>

#include "platform/audio/ByteSource.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/VorbisDecoder.h"
#include "platform/audio/WavDecoder.h"

std::unique_ptr<Decoder> CreateDecoder(ByteSource& source)
{
    std::uint8_t head[12] = {};
    std::size_t n = source.Read(0, head, sizeof head);
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return std::make_unique<WavDecoder>(source);
    if (n >= 4 && std::memcmp(head, "OggS", 4) == 0) {
        // Ogg is accepted only when every byte from offset 0 is present and the total size is
        // known; otherwise the result is nullptr, not MP3.
        if (source.Available(0) != source.TotalSize())
            return nullptr;
        auto vorbis = std::make_unique<VorbisDecoder>(source);
        return vorbis->Valid() ? std::move(vorbis) : nullptr;
    }
    return std::make_unique<Mp3Decoder>(source);
}
