#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"
#include "common/Threads.h"
#include "platform/audio/AudioLibrary.h"

// The play state shared by the player, the song details, lyrics, bullet comments and
// downloads: integers are atomics, texts sit behind a small lock.

// The stream URL of the current song.
extern SharedValue<std::string> CurrentSourceUrl;

// The music service's id of the current song.
extern SharedValue<std::string> CurrentSoundId;

// The stream of the current song; 0 after a failed open, the freed value after a song change.
extern std::atomic<AudioHandle> StreamHandle;

// The worker that runs PlayCurrentSong.
extern SharedValue<ThreadHandle> PlayerThread;
