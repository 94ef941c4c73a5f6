#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The arithmetic of the player tick and the transport, apart from the controls.

// One marquee step's state.
struct MarqueeState
{
    std::string text;
    int length = 0;
    int pos = 0;
};

// Advances the marquee by one step for the title: the caption to show, or none on the tick that
// (re)builds the text. A double-byte character leaves in one step of two bytes.
std::optional<std::string> StepMarquee(MarqueeState& state, const std::string& title);

// The progress slider's value for a byte position and length: 0 while the length is unknown or
// not above 0, else position / (length / 100) held within 0 to 100.
float ProgressValue(std::int64_t position, std::int64_t length);

// The byte position a slider value seeks to: value x length / 102 toward zero; none while the
// length is unknown.
std::optional<std::int64_t> SeekPosition(float value, std::int64_t length);

// The status line while a song buffers: "歌曲缓冲中..." for ticks 1-10, then "缓冲失败,切换下一首".
std::string BufferingText(int ticks);
