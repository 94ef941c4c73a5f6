#include "playback/LyricPictures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playback/LyricRenderer.h"
#include "tests/support/LyricColours.h"

namespace {

QImage Fresh(const LyricLineLook& look)
{
    return RenderLyricLine(look.text, look.size, look.fontName, look.topColor, look.bottomColor);
}

} // namespace

// A line's picture is the one its own text, size, font and colours make: a picture kept for a
// line that differs in any of them is never shown for it, asked first or again.
TEST(LyricPictures, EachLookHasAPictureOfItsOwn)
{
    const std::vector<LyricLineLook> looks = {
        {"一二三四", 30, "黑体", LyricTopColour, LyricBottomColour},
        {"一二三五", 30, "黑体", LyricTopColour, LyricBottomColour},
        {"一二三四", 36, "黑体", LyricTopColour, LyricBottomColour},
        {"一二三四", 30, "NoSuchFamilyAnywhere", LyricTopColour, LyricBottomColour},
        {"一二三四", 30, "黑体", 0x0000FF, LyricBottomColour},
        {"一二三四", 30, "黑体", LyricTopColour, 0xFF0000},
        {"", 50, "黑体", LyricTopColour, LyricBottomColour},
    };
    for (int round = 0; round < 2; ++round)
        for (const LyricLineLook& look : looks) {
            SCOPED_TRACE(look.size);
            EXPECT_EQ(LyricLinePicture(look), Fresh(look)) << look.fontName << " " << look.topColor;
        }
}

// A line asked for ahead is the line shown, whether its picture is ready by then or not.
TEST(LyricPictures, ALineRenderedAheadIsTheLineShown)
{
    for (int i = 0; i < 6; ++i) {
        const LyricLineLook look{"我们走过的日子" + std::to_string(i), 30, "黑体", LyricTopColour, LyricBottomColour};
        RenderLyricLineAhead(look);
        EXPECT_EQ(LyricLinePicture(look), Fresh(look)) << i;
    }
}

// Lyrics of any length never make the kept pictures grow: 40 lines of the longest kind
// (200 bytes at size 40: 4040 x 45 pixels, 700 KB each; spaces, quick to draw) keep a
// megabyte at most.
TEST(LyricPictures, KeptPicturesStayWithinAFewMegabytes)
{
    for (int i = 0; i < 40; ++i)
        LyricLinePicture(
            {std::string(198, ' ') + std::to_string(10 + i), 40, "黑体", LyricTopColour, LyricBottomColour});
    EXPECT_LE(KeptLyricPictureBytes(), 1024u * 1024);
    EXPECT_GT(KeptLyricPictureBytes(), 0u);
}
