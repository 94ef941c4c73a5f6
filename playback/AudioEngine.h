#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/AudioLibrary.h"

// The program's one door to the audio library: streams from a file, memory or URL,
// transport, positions, and their minutes/seconds and mm:ss texts. Keeps no state;
// every stream operation takes the stream handle first.
class AudioEngine
{
  public:
    // Initialises the library on the given device (-1 the default) and frequency.
    bool Init(int device = -1, int frequency = 44100, int flags = 0, std::int64_t window = 0);
    // Frees the library and every stream.
    bool Free();
    // Opens the file at path (GBK text) if it exists, else the byte block, else the URL; 0 on failure.
    AudioHandle CreateStream(const std::string& path = {}, std::string_view bytes = {}, const std::string& url = {},
                             std::int64_t offset = 0);
    // Plays (restart: from the start); 0 for handle 0.
    bool Play(AudioHandle handle, bool restart = true);
    // Pauses the stream.
    bool Pause(AudioHandle handle);
    // Stops the stream.
    bool Stop(AudioHandle handle);
    // Byte position, -1 when unknown.
    std::int64_t GetPosition(AudioHandle handle);
    // Moves to a byte position.
    bool SetPosition(AudioHandle handle, std::int64_t position);
    // Byte length, -1 when unknown.
    std::int64_t GetLength(AudioHandle handle);
    // 0 stopped or invalid, 1 playing, 2 stalled, 3 paused.
    int IsActive(AudioHandle handle);
    // Frees the stream.
    bool FreeStream(AudioHandle handle);
    // Stream volume, 0 to 1.
    bool SetVolume(AudioHandle handle, float volume);
    // Seconds of a byte count; -1 when the handle is not a valid stream.
    double BytesToSeconds(AudioHandle handle, std::int64_t bytes);
    // Whole minutes (part false) or the whole seconds within the minute (part true), truncated toward zero.
    static std::int32_t MinutesOrSeconds(double seconds, bool part);
    // mm:ss of a seconds value; each number below 10 (negative ones too) gets a leading "0".
    static std::string MinuteSecondText(double seconds);
    // Minutes of the position.
    std::int32_t PositionMinutes(AudioHandle handle);
    // Seconds within the minute of the position (-1 without a stream).
    std::int32_t PositionSeconds(AudioHandle handle);
    // Position as mm:ss ("00:0-1" without a stream).
    std::string PositionText(AudioHandle handle);
    // Minutes of the length.
    std::int32_t LengthMinutes(AudioHandle handle);
    // Seconds within the minute of the length (-1 without a usable stream).
    std::int32_t LengthSeconds(AudioHandle handle);
    // Length as mm:ss ("00:0-1" without a stream).
    std::string LengthText(AudioHandle handle);
};

// The one audio engine of the program.
extern AudioEngine Audio;

// Start-up's initialisation of the audio library with every default.
void InitAudioEngine();
