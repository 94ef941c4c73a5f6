#include "platform/audio/SdlAudio.h"

#include <mutex>

#include "platform/system/SharedLibrary.h"

namespace {

constexpr const char* WithoutIt = "no sound";

const SdlAudio* Load()
{
    void* library = OpenSharedLibrary("libSDL2-2.0.so.0", WithoutIt);
    if (!library)
        return nullptr;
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
