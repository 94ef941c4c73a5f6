// The MP3 and Ogg Vorbis decoders' routines, taken from libmpg123 and libvorbisfile when a
// stream first needs one (on that stream's thread) rather than linked: the window's first
// paint never waits for the loader to map and relocate them. Callers use mpg123.h and
// vorbisfile.h as usual; without the library a decoder fails to open, as with a bad file.
#include <cstdio>

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include "platform/system/SharedLibrary.h"

// The name a routine has in its library: mpg123.h renames some (mpg123_param is mpg123_param2).
#define LUMO_NAME_OF(routine) LUMO_NAME_OF_EXPANDED(routine)
// The second step expands the argument before stringizing it. A routine that mpg123.h defines as a
// macro is therefore looked up under the name the macro expands to.
#define LUMO_NAME_OF_EXPANDED(routine) #routine
// The member name is pasted from the unexpanded routine name plus "_", while the looked-up string
// is the expanded one. This needs a callable named find and an object named loaded in scope.
#define LUMO_FIND(routine) find(LUMO_NAME_OF(routine), loaded.routine##_)
// A member for the routine, named after it with "_" at the end.
#define LUMO_ROUTINE(routine) decltype(&::routine) routine##_ = nullptr;

namespace {

// This is handed to every open and lookup of the MP3 library.
constexpr const char* WithoutMp3 = "no MP3 decoding";
constexpr const char* WithoutVorbis = "no Ogg Vorbis decoding";

// Each member's type is the pointer type of the header's declaration, so each wrapper below calls
// through it with the exact same signature.
struct Mpg123Routines
{
    LUMO_ROUTINE(mpg123_new)
    LUMO_ROUTINE(mpg123_delete)
    LUMO_ROUTINE(mpg123_param)
    LUMO_ROUTINE(mpg123_format_none)
    LUMO_ROUTINE(mpg123_format)
    LUMO_ROUTINE(mpg123_rates)
    LUMO_ROUTINE(mpg123_open_feed)
    LUMO_ROUTINE(mpg123_feed)
    LUMO_ROUTINE(mpg123_set_filesize)
    LUMO_ROUTINE(mpg123_decode_frame)
    LUMO_ROUTINE(mpg123_getformat)
    LUMO_ROUTINE(mpg123_feedseek)
    LUMO_ROUTINE(mpg123_length)
    LUMO_ROUTINE(mpg123_info)
};

struct VorbisRoutines
{
    LUMO_ROUTINE(ov_open_callbacks)
    LUMO_ROUTINE(ov_info)
    LUMO_ROUTINE(ov_clear)
    LUMO_ROUTINE(ov_read)
    LUMO_ROUTINE(ov_pcm_seek)
    LUMO_ROUTINE(ov_pcm_total)
    LUMO_ROUTINE(ov_bitrate)
};

// All 14 routines must be found; the && chain stops at the first one missing, and a partial set is
// never returned.
const Mpg123Routines* LoadMpg123()
{
    void* library = OpenSharedLibrary("libmpg123.so.0", WithoutMp3);
    if (!library)
        return nullptr;
    // A static keeps the returned pointer valid for the whole process. It is filled only once,
    // because LoadMpg123 runs only from Mpg123's static initialiser.
    static Mpg123Routines loaded;
    auto find = [&](const char* name, auto& routine) { return FindRoutine(library, name, routine, WithoutMp3); };
    const bool found = LUMO_FIND(mpg123_new) && LUMO_FIND(mpg123_delete) && LUMO_FIND(mpg123_param) &&
                       LUMO_FIND(mpg123_format_none) && LUMO_FIND(mpg123_format) && LUMO_FIND(mpg123_rates) &&
                       LUMO_FIND(mpg123_open_feed) && LUMO_FIND(mpg123_feed) && LUMO_FIND(mpg123_set_filesize) &&
                       LUMO_FIND(mpg123_decode_frame) && LUMO_FIND(mpg123_getformat) && LUMO_FIND(mpg123_feedseek) &&
                       LUMO_FIND(mpg123_length) && LUMO_FIND(mpg123_info);
    return found ? &loaded : nullptr;
}

// All 7 Vorbis routines must be found, by the same rule as the MP3 set.
const VorbisRoutines* LoadVorbis()
{
    void* library = OpenSharedLibrary("libvorbisfile.so.3", WithoutVorbis);
    if (!library)
        return nullptr;
    static VorbisRoutines loaded;
    auto find = [&](const char* name, auto& routine) { return FindRoutine(library, name, routine, WithoutVorbis); };
    const bool found = LUMO_FIND(ov_open_callbacks) && LUMO_FIND(ov_info) && LUMO_FIND(ov_clear) &&
                       LUMO_FIND(ov_read) && LUMO_FIND(ov_pcm_seek) && LUMO_FIND(ov_pcm_total) && LUMO_FIND(ov_bitrate);
    return found ? &loaded : nullptr;
}

// The routines, loaded once; nullptr when the library cannot be used.
// A local static's first use is thread-safe: the first caller loads, the others wait for it.
const Mpg123Routines* Mpg123()
{
    // The result is cached even when it is nullptr, so a failed load is not retried in this run.
    static const Mpg123Routines* const routines = LoadMpg123();
    return routines;
}

const VorbisRoutines* Vorbis()
{
    static const VorbisRoutines* const routines = LoadVorbis();
    return routines;
}

} // namespace

extern "C" {

// These wrappers carry the header's names with C linkage, so decoder calls bind here instead of to
// the library. Each one loads the library on first use and forwards the call, or answers the
// library's own error value.
mpg123_handle* mpg123_new(const char* decoder, int* error)
{
    if (const Mpg123Routines* mpg = Mpg123())
        return mpg->mpg123_new_(decoder, error);
    if (error)
        *error = MPG123_ERR;
    return nullptr;
}

// Without the library there is nothing to free: mpg123_new could not have returned a handle
// either.
void mpg123_delete(mpg123_handle* handle)
{
    if (const Mpg123Routines* mpg = Mpg123())
        mpg->mpg123_delete_(handle);
}

int mpg123_param(mpg123_handle* handle, int type, long value, double fvalue)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_param_(handle, type, value, fvalue) : MPG123_ERR;
}

int mpg123_format_none(mpg123_handle* handle)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_format_none_(handle) : MPG123_ERR;
}

int mpg123_format(mpg123_handle* handle, long rate, int channels, int encodings)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_format_(handle, rate, channels, encodings) : MPG123_ERR;
}

// With no library, an empty rate list is reported, so a caller looping over it does nothing.
void mpg123_rates(const long** list, size_t* number)
{
    if (const Mpg123Routines* mpg = Mpg123()) {
        mpg->mpg123_rates_(list, number);
        return;
    }
    if (list)
        *list = nullptr;
    if (number)
        *number = 0;
}

int mpg123_open_feed(mpg123_handle* handle)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_open_feed_(handle) : MPG123_ERR;
}

int mpg123_feed(mpg123_handle* handle, const unsigned char* in, size_t size)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_feed_(handle, in, size) : MPG123_ERR;
}

int mpg123_set_filesize(mpg123_handle* handle, off_t size)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_set_filesize_(handle, size) : MPG123_ERR;
}

int mpg123_decode_frame(mpg123_handle* handle, off_t* num, unsigned char** audio, size_t* bytes)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_decode_frame_(handle, num, audio, bytes) : MPG123_ERR;
}

int mpg123_getformat(mpg123_handle* handle, long* rate, int* channels, int* encoding)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_getformat_(handle, rate, channels, encoding) : MPG123_ERR;
}

off_t mpg123_feedseek(mpg123_handle* handle, off_t sampleoff, int whence, off_t* input_offset)
{
    const Mpg123Routines* mpg = Mpg123();
    // MPG123_ERR is widened to off_t, so a failed seek reads as a negative offset.
    return mpg ? mpg->mpg123_feedseek_(handle, sampleoff, whence, input_offset) : off_t{MPG123_ERR};
}

off_t mpg123_length(mpg123_handle* handle)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_length_(handle) : off_t{MPG123_ERR};
}

int mpg123_info(mpg123_handle* handle, struct mpg123_frameinfo* info)
{
    const Mpg123Routines* mpg = Mpg123();
    return mpg ? mpg->mpg123_info_(handle, info) : MPG123_ERR;
}

// Without the library, the Vorbis wrappers answer OV_EFAULT, the negative error code libvorbisfile
// itself uses.
int ov_open_callbacks(void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks)
{
    const VorbisRoutines* vorbis = Vorbis();
    return vorbis ? vorbis->ov_open_callbacks_(datasource, vf, initial, ibytes, callbacks) : OV_EFAULT;
}

vorbis_info* ov_info(OggVorbis_File* vf, int link)
{
    const VorbisRoutines* vorbis = Vorbis();
    // A null info is what ov_info gives for a stream it cannot describe.
    return vorbis ? vorbis->ov_info_(vf, link) : nullptr;
}

int ov_clear(OggVorbis_File* vf)
{
    const VorbisRoutines* vorbis = Vorbis();
    return vorbis ? vorbis->ov_clear_(vf) : OV_EFAULT;
}

long ov_read(OggVorbis_File* vf, char* buffer, int length, int bigendianp, int word, int sgned, int* bitstream)
{
    const VorbisRoutines* vorbis = Vorbis();
    return vorbis ? vorbis->ov_read_(vf, buffer, length, bigendianp, word, sgned, bitstream) : OV_EFAULT;
}

int ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos)
{
    const VorbisRoutines* vorbis = Vorbis();
    return vorbis ? vorbis->ov_pcm_seek_(vf, pos) : OV_EFAULT;
}

ogg_int64_t ov_pcm_total(OggVorbis_File* vf, int i)
{
    const VorbisRoutines* vorbis = Vorbis();
    // OV_EFAULT here reads as a negative total length.
    return vorbis ? vorbis->ov_pcm_total_(vf, i) : OV_EFAULT;
}

long ov_bitrate(OggVorbis_File* vf, int i)
{
    const VorbisRoutines* vorbis = Vorbis();
    return vorbis ? vorbis->ov_bitrate_(vf, i) : OV_EFAULT;
}

} // extern "C"
