#include "platform/audio/SdlAudio.h"

#include <mutex>

#include "platform/system/SharedLibrary.h"

namespace {

constexpr const char* WithoutIt = "no sound";

// alsa-lib's error handler: printf-like, after the place of the failure.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// SDL's ALSA driver probes devices through alsa-lib, whose default handler prints every
// failure on standard error: eight lines at each start on a machine without a sound card.
// The mixer then falls back to the dummy driver by itself, so the lines tell the listener
// nothing. SDL loads the same libasound, so the handler set here is the one it reports to.
void QuietAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return; // no alsa-lib: nothing prints through it
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(IgnoreAlsaError);
}

const SdlAudio* Load()
{
    void* library = OpenSharedLibrary("libSDL2-2.0.so.0", WithoutIt);
    if (!library)
        return nullptr;
    QuietAlsa();
    static SdlAudio sdl;
    auto find = [&](const char* name, auto& routine) { return FindRoutine(library, name, routine, WithoutIt); };
    const bool found = find("SDL_SetHint", sdl.SetHint) && find("SDL_AudioInit", sdl.AudioInit) &&
                       find("SDL_AudioQuit", sdl.AudioQuit) && find("SDL_GetAudioDeviceName", sdl.GetAudioDeviceName) &&
                       find("SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
                       find("SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
                       find("SDL_CloseAudioDevice", sdl.CloseAudioDevice);
    return found ? &sdl : nullptr;
}

} // namespace

const SdlAudio* LoadSdlAudio()
{
    static std::once_flag once;
    static const SdlAudio* sdl = nullptr;
    std::call_once(once, [] { sdl = Load(); });
    return sdl;
}
