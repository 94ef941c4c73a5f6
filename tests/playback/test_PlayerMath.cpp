#include "playback/PlayerMath.h"
#include "playback/ShuffleTexts.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The captions of one marquee pass from the tick that builds the text up to the next rebuild.
std::vector<std::string> MarqueePass(const std::string& title)
{
    MarqueeState state;
    std::vector<std::string> shown;
    EXPECT_FALSE(StepMarquee(state, title).has_value()); // the first tick only builds the text
    while (auto caption = StepMarquee(state, title))
        shown.push_back(*caption);
    return shown;
}

} // namespace

TEST(PlayerMath, MarqueeStepsThroughAnAsciiTitleByteByByte)
{
    const std::string text = std::string(11, ' ') + "AB";
    const std::vector<std::string> shown = MarqueePass("AB");
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[0], "正在播放: " + text); // position 1 shows the whole text
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], "正在播放: " + text.substr(i + 1)) << i;
    EXPECT_EQ(shown.back(), "正在播放: ");
}

TEST(PlayerMath, MarqueeLetsADoubleByteCharacterLeaveWhole)
{
    const std::vector<std::string> shown = MarqueePass("中文");
    // 11 single steps through the spaces, then one two-byte step per character.
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[10], "正在播放: 中文");
    EXPECT_EQ(shown[11], "正在播放: 文");
    EXPECT_EQ(shown[12], "正在播放: ");
}

TEST(PlayerMath, ProgressAndSeekArithmetic)
{
    EXPECT_FLOAT_EQ(ProgressValue(500, 1000), 50.0f);
    EXPECT_FLOAT_EQ(ProgressValue(0, -1), 0.0f); // length unknown
    EXPECT_FLOAT_EQ(ProgressValue(-1, -1), 0.0f);
    EXPECT_FLOAT_EQ(ProgressValue(10, 0), 0.0f);        // zero length: no division by zero
    EXPECT_FLOAT_EQ(ProgressValue(1200, 1000), 100.0f); // clamped

    EXPECT_EQ(SeekPosition(51, 1020000), 510000); // 51 is exactly half
    EXPECT_EQ(SeekPosition(100, 1020000), 1000000);
    EXPECT_EQ(SeekPosition(51, 1000), 500); // toward zero
    EXPECT_FALSE(SeekPosition(51, -1).has_value());

    EXPECT_EQ(BufferingText(1), "歌曲缓冲中...");
    EXPECT_EQ(BufferingText(10), "歌曲缓冲中...");
    EXPECT_EQ(BufferingText(11), "缓冲失败,切换下一首");
}

TEST(ShuffleTexts, PermutesInAtMostTenOrders)
{
    std::vector<std::string> none;
    EXPECT_EQ(ShuffleTexts(none), 0);
    std::vector<std::string> one{"0"};
    EXPECT_EQ(ShuffleTexts(one), 1);
    EXPECT_EQ(one, std::vector<std::string>{"0"});

    const std::vector<std::string> ten{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::set<std::vector<std::string>> orders;
    for (int run = 0; run < 300; ++run) {
        std::vector<std::string> texts = ten;
        ASSERT_EQ(ShuffleTexts(texts), 10);
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, ten);
        orders.insert(texts);
    }
    EXPECT_LE(orders.size(), 10u);
    EXPECT_GT(orders.size(), 1u);
}
