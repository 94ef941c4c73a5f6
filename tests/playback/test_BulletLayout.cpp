/*
 * Checks how LayoutBulletStrip places comment bubbles in lanes, using random draws that a script
 * supplies in a fixed order. The layout first draws a start value in 1..90 for each of three
 * lanes. It then draws one gap per comment, with a range that depends on the lane. Comments take
 * lanes 1, 2 and 3 in turn, and each lane continues after its previous bubble.
 */
#include "playback/BulletLayout.h"

#include <deque>

#include <gtest/gtest.h>

namespace {

// Hands out scripted draws and checks each one's range.
struct ScriptedRandom
{
    // Handed out front first, so the script needs at least as many values as the layout makes
    // draws.
    std::deque<int> values;
    std::vector<std::pair<int, int>> ranges;
    RandomRange Source()
    {
        // The lambda captures this, so the ScriptedRandom must outlive the source it returns.
        return [this](int lo, int hi) {
            ranges.emplace_back(lo, hi);
            int v = values.front();
            values.pop_front();
            return v;
        };
    }
};

} // namespace

TEST(BulletLayout, PlacesTheFirstCommentAsInTheExample)
{
    ScriptedRandom random{{40, 5, 7, 100}, {}};
    // "abc" (3 bytes) and four Chinese characters (8 bytes).
    const auto placed = LayoutBulletStrip({{3, 8}}, random.Source());
    ASSERT_EQ(placed.size(), 1u);
    const BulletPlacement expected{1, 40, 10, 75, 87, 24, 29, 61};
    EXPECT_EQ(placed[0], expected);
    // A single comment still draws all three lane starts before its one gap.
    const std::vector<std::pair<int, int>> ranges{{1, 90}, {1, 90}, {1, 90}, {10, 300}};
    EXPECT_EQ(random.ranges, ranges);
}

TEST(BulletLayout, RotatesLanesAndContinuesAtTheLanesNextFreeX)
{
    ScriptedRandom random{{1, 2, 3, 10, 20, 30, 40, 50}, {}};
    const auto placed = LayoutBulletStrip({{3, 8}, {0, 0}, {2, 2}, {1, 1}, {0, 4}}, random.Source());
    ASSERT_EQ(placed.size(), 5u);
    const std::vector<int> lanes{placed[0].lane, placed[1].lane, placed[2].lane, placed[3].lane, placed[4].lane};
    EXPECT_EQ(lanes, (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(placed[1].avatarY, 50);
    EXPECT_EQ(placed[2].avatarY, 90);
    // The empty comment: labels 3 and 5 wide, the bubble 10.
    EXPECT_EQ(placed[1], (BulletPlacement{2, 2, 50, 37, 10, 3, 8, 5}));
    // Lane 1 goes on after the first bubble: 36 + 87 + gap 10 + 10.
    EXPECT_EQ(placed[3].avatarX, 36 + 87 + 10 + 10);
    EXPECT_EQ(placed[3].avatarY, 10);
    // Lane 2 after the empty bubble: 37 + 10 + gap 20 + 10.
    EXPECT_EQ(placed[4].avatarX, 37 + 10 + 20 + 10);
    // The first three draws are the lane starts; the gap ranges repeat per lane as 300, 160, 250.
    const std::vector<std::pair<int, int>> gapRanges(random.ranges.begin() + 3, random.ranges.end());
    EXPECT_EQ(gapRanges, (std::vector<std::pair<int, int>>{{10, 300}, {10, 160}, {10, 250}, {10, 300}, {10, 160}}));
}

TEST(BulletLayout, ClockSeededDrawsStayInRange)
{
    const RandomRange random = ClockSeededRandom();
    // The bounds are inclusive: every value is checked against both 10 and 160.
    for (int i = 0; i < 500; ++i) {
        const int v = random(10, 160);
        ASSERT_GE(v, 10);
        ASSERT_LE(v, 160);
    }
}
