#include "playback/PlayState.h"

SharedValue<std::string> CurrentSourceUrl;
SharedValue<std::string> CurrentSoundId;
std::atomic<AudioHandle> StreamHandle{0};
SharedValue<ThreadHandle> PlayerThread;
