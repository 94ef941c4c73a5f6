#pragma once

#include <SDL2/SDL.h>

// The few SDL audio routines the mixer calls, from the SDL library loaded when the device is
// first opened (on the device's own thread) rather than at the program's start: SDL and what
// it brings (PulseAudio, ALSA, libsndfile and its codecs, the X and Wayland client libraries)
// are some 25 libraries the main window would otherwise wait for.
struct SdlAudio
{
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_AudioInit) AudioInit = nullptr;
    decltype(&SDL_AudioQuit) AudioQuit = nullptr;
    decltype(&SDL_GetAudioDeviceName) GetAudioDeviceName = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
};

// The routines, loaded once; nullptr when the library or one of them is missing.
const SdlAudio* LoadSdlAudio();
