/*
 * Forwards stream and transport calls to AudioLibrary, adding only the choice among path, bytes
 * and URL and the turning of byte counts into minutes, seconds and mm:ss text. Positions and
 * lengths go bytes, then seconds through BytesToSeconds, then MinutesOrSeconds, so a handle the
 * library rejects yields -1 seconds and the texts show it. Audio is the instance the program calls
 * through.
 */
#include "playback/AudioEngine.h"

#include <cmath>
#include <filesystem>

#include "platform/system/Iconv.h"

AudioEngine Audio;

namespace {

// Numbers below 10, negative ones included, get a leading "0".
std::string TwoDigits(std::int32_t n)
{
    // For -1 the test n < 10 holds, giving "0-1"; 7 gives "07", 12 gives "12".
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

bool AudioEngine::Init(int device, int frequency, int flags, std::int64_t window)
{
    return AudioLibrary::Init(device, frequency, flags, window);
}

bool AudioEngine::Free()
{
    return AudioLibrary::Free();
}

AudioHandle AudioEngine::CreateStream(const std::string& path, std::string_view bytes, const std::string& url,
                                      std::int64_t offset)
{
    // All three sources empty: no library call, handle 0.
    if (path.empty() && bytes.empty() && url.empty())
        return 0;
    if (!path.empty()) {
        // Paths are GBK inside the program and UTF-8 on disk.
        std::string filePath = ConvertEncoding(path, Encoding::Gbk, Encoding::Utf8);
        std::error_code ec;
        // A path that is not a regular file (missing, a folder, or a status error caught in ec)
        // falls through to the bytes or URL instead of failing.
        if (std::filesystem::is_regular_file(filePath, ec))
            return AudioLibrary::StreamCreateFile(filePath, offset, 0, 0);
    }
    if (!bytes.empty())
        return AudioLibrary::StreamCreateFile(bytes.data(), bytes.size(), offset, 0);
    if (!url.empty())
        return AudioLibrary::StreamCreateURL(url, offset, 0);
    return 0;
}

bool AudioEngine::Play(AudioHandle handle, bool restart)
{
    // Handle 0 is what CreateStream returns on failure; it is refused here without calling the
    // library.
    if (handle == 0)
        return false;
    return AudioLibrary::ChannelPlay(handle, restart);
}

bool AudioEngine::Pause(AudioHandle handle)
{
    return AudioLibrary::ChannelPause(handle);
}

bool AudioEngine::Stop(AudioHandle handle)
{
    return AudioLibrary::ChannelStop(handle);
}

std::int64_t AudioEngine::GetPosition(AudioHandle handle)
{
    return AudioLibrary::ChannelGetPosition(handle);
}

bool AudioEngine::SetPosition(AudioHandle handle, std::int64_t position)
{
    return AudioLibrary::ChannelSetPosition(handle, position);
}

std::int64_t AudioEngine::GetLength(AudioHandle handle)
{
    return AudioLibrary::ChannelGetLength(handle);
}

int AudioEngine::IsActive(AudioHandle handle)
{
    return AudioLibrary::ChannelIsActive(handle);
}

bool AudioEngine::FreeStream(AudioHandle handle)
{
    return AudioLibrary::StreamFree(handle);
}

bool AudioEngine::SetVolume(AudioHandle handle, float volume)
{
    return AudioLibrary::ChannelSetAttribute(handle, AudioLibrary::AttribVolume, volume);
}

double AudioEngine::BytesToSeconds(AudioHandle handle, std::int64_t bytes)
{
    return AudioLibrary::ChannelBytes2Seconds(handle, bytes);
}

std::int32_t AudioEngine::MinutesOrSeconds(double seconds, bool part)
{
    // NaN or infinite seconds give 0 rather than an undefined cast.
    if (!std::isfinite(seconds))
        return 0;
    // Seconds within the minute: fmod keeps the sign, so 125.7 gives 5 and -1 gives -1.
    if (part)
        return static_cast<std::int32_t>(std::trunc(std::fmod(seconds, 60.0)));
    // Minutes: 125.7 / 60 = 2.095, truncated to 2; -1 gives 0.
    return static_cast<std::int32_t>(std::trunc(seconds / 60.0));
}

std::string AudioEngine::MinuteSecondText(double seconds)
{
    // 125.7 s gives "02:05"; -1 s from an invalid handle gives "00:0-1".
    return TwoDigits(MinutesOrSeconds(seconds, false)) + ":" + TwoDigits(MinutesOrSeconds(seconds, true));
}

// Each of these asks the library again, so minutes and seconds taken by two calls come from two
// separate readings.
std::int32_t AudioEngine::PositionMinutes(AudioHandle handle)
{
    return MinutesOrSeconds(BytesToSeconds(handle, GetPosition(handle)), false);
}

std::int32_t AudioEngine::PositionSeconds(AudioHandle handle)
{
    return MinutesOrSeconds(BytesToSeconds(handle, GetPosition(handle)), true);
}

std::string AudioEngine::PositionText(AudioHandle handle)
{
    return MinuteSecondText(BytesToSeconds(handle, GetPosition(handle)));
}

std::int32_t AudioEngine::LengthMinutes(AudioHandle handle)
{
    return MinutesOrSeconds(BytesToSeconds(handle, GetLength(handle)), false);
}

std::int32_t AudioEngine::LengthSeconds(AudioHandle handle)
{
    return MinutesOrSeconds(BytesToSeconds(handle, GetLength(handle)), true);
}

std::string AudioEngine::LengthText(AudioHandle handle)
{
    return MinuteSecondText(BytesToSeconds(handle, GetLength(handle)));
}

void InitAudioEngine()
{
    // The library is linked in, so there is no library file to write or hide. Opening the device
    // (a sound server's connection) goes on past the first paint; every stream opening waits
    // for it, so the program finds the device open whenever it first uses it.
    AudioLibrary::InitInBackground();
}
