#pragma once

#include <memory>

class AudioStream;

// The one output device: 16-bit stereo, mixing every registered stream with its
// own volume. SDL_AUDIODRIVER picks the driver; when no device opens, the "dummy"
// driver keeps time so streams still play, end and report positions.
namespace AudioMixer {

// Opens the device (-1 the default, 0 no sound, n the n-th device) at frequency Hz.
bool Open(int device, int frequency);
// Closes the device and drops every stream.
void Close();
// Adds a stream to the mix.
void Add(std::shared_ptr<AudioStream> stream);
// Removes a stream; once this returns, the device no longer touches it.
void Remove(const AudioStream* stream);
// The device's rate in Hz (0 when closed).
int Rate();

} // namespace AudioMixer
