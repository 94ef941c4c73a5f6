#include "platform/audio/AudioLibrary.h"

// First cut: the interface only; every open fails and every query answers "no stream".
namespace AudioLibrary {

bool Init(int, int, int, std::int64_t) { return true; }
bool Free() { return false; }
AudioHandle StreamCreateFile(const std::string&, std::int64_t, std::int64_t, int) { return 0; }
AudioHandle StreamCreateFile(const void*, std::size_t, std::int64_t, int) { return 0; }
AudioHandle StreamCreateURL(const std::string&, std::int64_t, int) { return 0; }
bool ChannelPlay(AudioHandle, bool) { return false; }
bool ChannelPause(AudioHandle) { return false; }
bool ChannelStop(AudioHandle) { return false; }
int ChannelIsActive(AudioHandle) { return Stopped; }
std::int64_t ChannelGetPosition(AudioHandle) { return -1; }
bool ChannelSetPosition(AudioHandle, std::int64_t) { return false; }
std::int64_t ChannelGetLength(AudioHandle) { return -1; }
double ChannelBytes2Seconds(AudioHandle, std::int64_t) { return -1; }
bool ChannelSetAttribute(AudioHandle, int, float) { return false; }
bool ChannelGetAttribute(AudioHandle, int, float&) { return false; }
bool StreamFree(AudioHandle) { return false; }

} // namespace AudioLibrary
