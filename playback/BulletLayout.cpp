/*
 * Assigns comments in turn to lanes 1, 2, 3, 1 and so on, placing each at its lane's next x, which
 * then moves past the bubble by a random gap; widths are 7 pixels per byte.
 */
#include "playback/BulletLayout.h"

#include <chrono>
#include <memory>
#include <random>

namespace {

constexpr int AvatarSize = 30;
constexpr int GapMax[3] = {300, 160, 250};

} // namespace

std::vector<BulletPlacement> LayoutBulletStrip(const std::vector<BulletTextLengths>& comments,
                                               const RandomRange& random)
{
    int nextX[3];
    for (int& x : nextX)
        x = random(1, 90);
    std::vector<BulletPlacement> placements;
    placements.reserve(comments.size());
    int lane = 0;
    for (const auto& c : comments) {
        const int ln = static_cast<int>(c.nameBytes);
        const int lc = static_cast<int>(c.textBytes);
        BulletPlacement p;
        p.lane = lane + 1;
        p.avatarX = nextX[lane];
        p.avatarY = BulletLaneTops[lane];
        p.boxX = p.avatarX + AvatarSize + 5;
        // Name 5 bytes, text 10: box 115 wide, name 38, text at 43 and 75 wide.
        p.boxWidth = 7 * ln + 7 * lc + 10;
        p.nameWidth = 7 * ln + 3;
        p.textX = 5 + p.nameWidth;
        p.textWidth = 7 * lc + 5;
        nextX[lane] = p.boxX + p.boxWidth + random(10, GapMax[lane]) + 10;
        placements.push_back(p);
        lane = (lane + 1) % 3;
    }
    return placements;
}

RandomRange ClockSeededRandom()
{
    auto engine = std::make_shared<std::mt19937>(
        static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The engine is shared, so every copy of the function draws from one sequence; both bounds are
    // inclusive.
    return [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*engine); };
}
