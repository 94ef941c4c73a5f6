#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"

// Playing the current song and keeping playback going: the player thread, the 500 ms tick
// (PlayerTickTimer) of the main window, and the transport commands.

// Consecutive ticks that found no usable stream; 0 once a tick finds a length, and after a skip.
extern std::atomic<int> BufferTicks;

// 11 spaces and the title: what scrolls through the minimised window's caption.
extern SharedValue<std::string> MarqueeText;

// Byte length of MarqueeText.
extern std::atomic<int> MarqueeLength;

// Bytes of MarqueeText already scrolled out.
extern std::atomic<int> MarqueePos;

// Set the first time in a run that the next command advances the hot recommendation.
extern std::atomic<int> HotNextRepeated;

// The player thread's body: opens CurrentSourceUrl, applies the volume, plays, selects the
// song's row, starts the tick and, two seconds later, the bullet comments.
void PlayCurrentSong();

// The same for a start of that play generation: once a newer song or source is chosen, none of
// its effects happen and a stream it opened is freed.
void PlayCurrentSongOf(unsigned generation);

// The procedure of the timer PlayerTickTimer (UI thread).
void PlayerTick();

// The minimised window's caption marquee, one step per tick.
void UpdateCaptionMarquee();

// Time text, progress slider, lyrics triggers.
void UpdateProgress();

// The next command's body (on a worker).
void PlayNextSong();

// Starts PlayNextSong on a worker and returns at once; a next command still running makes it do nothing.
void StartNextSongThread();

// Play/pause of the current stream.
void TogglePlayPause();

// The volume bar was released: stream volume and the setting "音量".
void OnVolumeChanged();

// The progress slider was released: moves the stream to value x length / 102.
void OnSeek();
