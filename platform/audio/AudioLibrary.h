#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A stream handle: issued once per stream and never reused in a run; 0 names no stream.
using AudioHandle = std::uint64_t;

// The audio library behind AudioEngine: streams from a file, a memory block or an
// http(s) URL, decoded (MP3, PCM WAV, Ogg Vorbis) and mixed on one output device.
// Every call is thread-safe; a call on a freed or unknown handle does nothing and
// fails (state 0, -1 for positions, lengths and seconds).
namespace AudioLibrary {

// Channel states answered by ChannelIsActive.
enum ChannelState : int { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

// The stream volume attribute of ChannelSetAttribute / ChannelGetAttribute (0 to 1).
constexpr int AttribVolume = 2;

// Opens the output device (-1 the default) at 44100 Hz stereo; falls back to the
// "dummy" driver when no device opens. True also when already initialised.
bool Init(int device = -1, int frequency = 44100, int flags = 0, std::int64_t window = 0);

// Opens the device as Init does, on a thread of its own, so that a start need not wait for the
// sound server; Init, Free and the stream openings wait for that opening to end first.
void InitInBackground(int device = -1, int frequency = 44100);

// Frees every stream and closes the device. Idempotent; false when not initialised.
bool Free();

// Opens a stream on a file (UTF-8 path) from a byte offset; length 0 means to the end.
AudioHandle StreamCreateFile(const std::string& path, std::int64_t offset = 0, std::int64_t length = 0, int flags = 0);

// Opens a stream on a memory block (copied) from a byte offset.
AudioHandle StreamCreateFile(const void* data, std::size_t size, std::int64_t offset = 0, int flags = 0);

// Opens a stream on an http(s) URL from a byte offset of the file; blocks until the
// first frames are decoded and a short pre-buffer is filled, or the open has failed (0).
AudioHandle StreamCreateURL(const std::string& url, std::int64_t offset = 0, int flags = 0);

// Starts or resumes playing; restart plays from the start of the stream.
bool ChannelPlay(AudioHandle handle, bool restart);

// Pauses a playing or stalled stream; false when it is not playing.
bool ChannelPause(AudioHandle handle);

// Stops a stream, keeping its position.
bool ChannelStop(AudioHandle handle);

// 0 stopped (or not a valid handle), 1 playing, 2 stalled waiting for data, 3 paused.
int ChannelIsActive(AudioHandle handle);

// Position in bytes of the stream's decoded 16-bit PCM, -1 when unknown.
std::int64_t ChannelGetPosition(AudioHandle handle);

// Moves to a byte position of the decoded PCM; false when out of range or invalid.
bool ChannelSetPosition(AudioHandle handle, std::int64_t position);

// Length in bytes of the decoded 16-bit PCM (exact or estimated), -1 when invalid.
std::int64_t ChannelGetLength(AudioHandle handle);

// Converts a byte count of the stream's PCM to seconds; -1 when the handle is invalid.
double ChannelBytes2Seconds(AudioHandle handle, std::int64_t bytes);

// Sets an attribute (AttribVolume: 0 to 1, clamped).
bool ChannelSetAttribute(AudioHandle handle, int attribute, float value);

// Reads an attribute into value; false when the handle or attribute is unknown.
bool ChannelGetAttribute(AudioHandle handle, int attribute, float& value);

// Stops and frees a stream; its handle never names a stream again.
bool StreamFree(AudioHandle handle);

} // namespace AudioLibrary
