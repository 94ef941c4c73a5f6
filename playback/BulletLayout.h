#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Where one bullet comment sits on the strip, in strip pixels; the labels' x are
// relative to their bubble.
struct BulletPlacement
{
    int lane = 1;    // 1, 2 or 3
    int avatarX = 0; // the avatar is 30 x 30 at (avatarX, avatarY)
    int avatarY = 0; // the lane's top
    int boxX = 0;    // the bubble, 30 high, at (boxX, avatarY)
    int boxWidth = 0;
    int nameWidth = 0; // the name label sits at (5, 0) in the bubble
    int textX = 0;     // the text label sits at (textX, 0) in the bubble
    int textWidth = 0;
    bool operator==(const BulletPlacement&) const = default;
};

// The byte lengths (GBK) of one comment's author name and text.
struct BulletTextLengths
{
    std::size_t nameBytes = 0;
    std::size_t textBytes = 0;
};

// A whole number drawn at random from lo to hi, both included.
using RandomRange = std::function<int(int lo, int hi)>;

// The three lane tops on the strip.
inline constexpr int BulletLaneTops[3] = {10, 50, 90};

// The strip's speed: it moves BulletScrollStepPx to the left every BulletScrollPeriodMs while the song plays.
inline constexpr int BulletScrollPeriodMs = 30;
inline constexpr int BulletScrollStepPx = 2;

// Lays the comments out in three lanes, in turn 1, 2, 3, 1, ...: each lane starts at a
// random x from 1 to 90 and leaves a random gap after each bubble (10-300, 10-160,
// 10-250 by lane). The draws are made in that order: the three starts, then one gap
// per comment.
std::vector<BulletPlacement> LayoutBulletStrip(const std::vector<BulletTextLengths>& comments,
                                               const RandomRange& random);

// A RandomRange over a generator seeded from the clock.
RandomRange ClockSeededRandom();
