#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/audio/AudioStream.h"
#include "platform/audio/SdlAudio.h"

namespace {

// About 12 ms at 44100 Hz. A new stream waits for the next period before it is heard, most of
// the time from an open to the first audio; 256 frames halved that wait but cost a fifth more
// CPU in wake-ups, too much against the CPU goal.
constexpr Uint16 DeviceFrames = 512;

// Never destroyed: the device's thread may still be mixing while the process exits.
std::mutex& g_mixMutex = *new std::mutex; // held while mixing: streams leave the mix only between callbacks
std::vector<std::shared_ptr<AudioStream>>& g_mixedStreams = *new std::vector<std::shared_ptr<AudioStream>>;
std::vector<std::int32_t>& g_mix = *new std::vector<std::int32_t>;
SDL_AudioDeviceID g_device = 0;
int g_rate = 0;

void Mix(void*, Uint8* out, int length)
{
    int frames = length / 4;
    std::lock_guard lock(g_mixMutex);
    g_mix.assign(static_cast<std::size_t>(frames) * 2, 0);
    for (const auto& stream : g_mixedStreams)
        stream->MixInto(g_mix.data(), frames, g_rate);
    auto* samples = reinterpret_cast<std::int16_t*>(out);
    for (std::size_t i = 0; i < g_mix.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(g_mix[i], -32768, 32767));
}

SDL_AudioDeviceID OpenDevice(const SdlAudio& sdl, const char* name, int frequency)
{
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = Mix;
    SDL_AudioSpec have{};
    return sdl.OpenAudioDevice(name, 0, &want, &have, 0);
}

} // namespace

namespace AudioMixer {

bool Open(int device, int frequency)
{
    if (g_device)
        return true;
    const SdlAudio* sdl = LoadSdlAudio();
    if (!sdl)
        return false;
    if (frequency <= 0)
        frequency = 44100;
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_rate = frequency;
    if (device != 0 && sdl->AudioInit(nullptr) == 0) {
        const char* name = device > 0 ? sdl->GetAudioDeviceName(device - 1, 0) : nullptr;
        if (device < 0 || name)
            g_device = OpenDevice(*sdl, name, frequency);
        if (!g_device)
            sdl->AudioQuit();
    }
    if (!g_device && sdl->AudioInit("dummy") == 0) {
        g_device = OpenDevice(*sdl, nullptr, frequency);
        if (!g_device)
            sdl->AudioQuit();
    }
    if (!g_device) {
        g_rate = 0;
        return false;
    }
    sdl->PauseAudioDevice(g_device, 0);
    return true;
}

void Close()
{
    if (g_device) {
        // Waits for a running callback; it takes g_mixMutex, so do not hold it here.
        const SdlAudio* sdl = LoadSdlAudio(); // loaded: the device was opened through it
        sdl->CloseAudioDevice(g_device);
        sdl->AudioQuit();
        g_device = 0;
    }
    std::lock_guard lock(g_mixMutex);
    g_mixedStreams.clear();
    g_rate = 0;
}

void Add(std::shared_ptr<AudioStream> stream)
{
    std::lock_guard lock(g_mixMutex);
    g_mixedStreams.push_back(std::move(stream));
}

void Remove(const AudioStream* stream)
{
    std::lock_guard lock(g_mixMutex);
    std::erase_if(g_mixedStreams, [&](const auto& s) { return s.get() == stream; });
}

int Rate()
{
    std::lock_guard lock(g_mixMutex);
    return g_rate;
}

} // namespace AudioMixer
