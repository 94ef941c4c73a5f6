/*
 * Holds the pure arithmetic of the tick and transport: one caption marquee step, the slider value
 * for a byte position, and the byte a slider value seeks to.
 */
#include "playback/PlayerMath.h"

#include <algorithm>
#include <cmath>

std::optional<std::string> StepMarquee(MarqueeState& state, const std::string& title)
{
    if (state.pos < state.length) {
        ++state.pos;
        const auto byteAt = [&](int pos) { return static_cast<unsigned char>(state.text[pos - 1]); };
        // When the byte just scrolled out (text[pos-1]) is 0x80 or above, one more byte goes, so a
        // two-byte character leaves whole.
        if (state.pos <= state.length && byteAt(state.pos) >= 0x80)
            ++state.pos;
        state.pos = std::min(state.pos, state.length);
        // At position 1 the full text still shows; from 2 on, substr drops pos bytes.
        const std::string shown = state.pos == 1 ? state.text : state.text.substr(static_cast<std::size_t>(state.pos));
        return "正在播放: " + shown;
    }
    state.text = std::string(11, ' ') + title;
    state.length = static_cast<int>(state.text.size());
    state.pos = 0;
    return std::nullopt;
}

float ProgressValue(std::int64_t position, std::int64_t length)
{
    if (length <= 0 || position < 0)
        return 0.0f;
    // For example, position 5000 of length 20000 gives 5000 / 200 = 25.
    const double value = static_cast<double>(position) / (static_cast<double>(length) / 100.0);
    if (!std::isfinite(value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, 0.0, 100.0));
}

std::optional<std::int64_t> SeekPosition(float value, std::int64_t length)
{
    if (length <= 0)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(value) * static_cast<double>(length) / 102.0));
}

std::string BufferingText(int ticks)
{
    return ticks <= 10 ? "歌曲缓冲中..." : "缓冲失败,切换下一首";
}
