#include "playback/ToastSlide.h"

#include <gtest/gtest.h>

TEST(ToastSlide, SlidesInToTheEdgeAndOutFromTwentyLeft)
{
    const auto in = ToastSlideInPositions(1920, 260);
    ASSERT_EQ(in.size(), 53u);
    EXPECT_EQ(in.front(), 1920);
    EXPECT_EQ(in[1], 1915);
    EXPECT_EQ(in.back(), 1660);

    const auto out = ToastSlideOutPositions(1920, 260);
    ASSERT_EQ(out.size(), 57u);
    EXPECT_EQ(out.front(), 1640);
    EXPECT_EQ(out[1], 1645);
    EXPECT_EQ(out.back(), 1920);

    // A tip dragged wider keeps the rule: right edge on the screen edge, within the 2-pixel slack.
    EXPECT_EQ(ToastSlideInPositions(1000, 303).back(), 1000 - 303 - 2);
}
