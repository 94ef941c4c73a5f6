/*
 * Tests the lyric line renderer: how ColorWithAlpha packs a colour and alpha, the picture sizes
 * RenderLyricLine gives, the gradient fill, outline and shadow it paints, and how DrawLyricLine
 * resizes a registered LyricsLineWindow without moving it. Pixel checks go through two local
 * helpers, a channel distance and a full-transparency test. The window test polls with WaitUntil
 * until the window reaches the expected state.
 */
#include "playback/LyricRenderer.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "playback/LyricsLineWindow.h"
#include "tests/support/LyricColours.h"
#include "tests/support/Wait.h"

namespace {

// Sums the absolute red, green and blue differences and ignores alpha; for example, (227,254,0)
// against (51,177,0) gives 176 + 77 = 253.
int Distance(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// An image with no pixels also counts as fully transparent, since the loops never run.
bool FullyTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

TEST(LyricRenderer, ColorWithAlphaSwapsRedAndBlue)
{
    EXPECT_EQ(ColorWithAlpha(LyricTopColour, 255), 0xFFE3FE00u);
    EXPECT_EQ(ColorWithAlpha(LyricBottomColour, 255), 0xFF33B100u);
    EXPECT_EQ(ColorWithAlpha(0, 50), 0x32000000u);
    // Alpha 155 is 0x9B and fills the top byte; the input's three bytes 12 34 56 come out reversed
    // as 56 34 12 beneath it.
    EXPECT_EQ(ColorWithAlpha(0x123456, 155), 0x9B563412u);
}

TEST(LyricRenderer, SurfaceSizeFollowsTheByteLength)
{
    const QImage line = RenderLyricLine("一二三四五六七八九十", 30, "黑体", LyricTopColour, LyricBottomColour);
    // The height is the font size plus 5 pixels: 35 here and 55 for the empty line at size 50.
    EXPECT_EQ(line.size(), QSize(330, 35));
    EXPECT_FALSE(FullyTransparent(line));
    EXPECT_EQ(RenderLyricLine("abcdef", 30, "黑体", LyricTopColour, LyricBottomColour).width(), 120);
    EXPECT_EQ(RenderLyricLine("abc", 30, "黑体", LyricTopColour, LyricBottomColour).width(), 75); // 1.5 em + 1 em, cut
    const QImage empty = RenderLyricLine("", 50, "黑体", LyricTopColour, LyricBottomColour);
    EXPECT_EQ(empty.size(), QSize(50, 55));
    EXPECT_TRUE(FullyTransparent(empty));
    // A family nobody has still draws with the stand-ins.
    EXPECT_FALSE(
        FullyTransparent(RenderLyricLine("国", 30, "NoSuchFamilyAnywhere", LyricTopColour, LyricBottomColour)));
}

TEST(LyricRenderer, GradientFillOutlineAndShadow)
{
    const int size = 80;
    const QImage line = RenderLyricLine("国", size, "黑体", LyricTopColour, LyricBottomColour);
    // The fill: opaque, bright pixels (the outline is black at alpha 155). Their colour runs
    // from the top colour at the top of the glyph to the bottom colour at its bottom.
    int topFill = -1, bottomFill = -1;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x) {
            const QRgb p = line.pixel(x, y);
            // Green above 150 keeps fill pixels at both ends of the gradient (254 at the top, 177
            // at the bottom) and leaves out the black outline.
            if (qAlpha(p) == 255 && qGreen(p) > 150) {
                if (topFill < 0)
                    topFill = y;
                bottomFill = y;
            }
        }
    ASSERT_GE(topFill, 0);
    // The fill must span more than half the font size, so both sampled rows lie well inside the
    // glyph.
    ASSERT_GT(bottomFill, topFill + size / 2);
    auto expectedAt = [&](int y) {
        // Measured from the image's top row at the pixel centre: row 0 gives t = 0.5/80, almost
        // exactly the top colour (227,254,0).
        const double t = (y + 0.5) / size;
        return QColor(int(227 + (51 - 227) * t), int(254 + (177 - 254) * t), 0);
    };
    // Sampling one row inside each end avoids the anti-aliased edge rows.
    for (int y : {topFill + 1, bottomFill - 1}) {
        SCOPED_TRACE(y);
        bool found = false;
        for (int x = 0; x < line.width() && !found; ++x) {
            const QRgb p = line.pixel(x, y);
            if (qAlpha(p) == 255 && qGreen(p) > 150) {
                EXPECT_LE(Distance(p, expectedAt(y)), 24);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    int topX = -1;
    for (int x = 0; x < line.width(); ++x)
        if (qAlpha(line.pixel(x, topFill + 1)) == 255 && qGreen(line.pixel(x, topFill + 1)) > 150) {
            topX = x;
            break;
        }
    // This checks the gradient's direction: the top row is nearer the top colour than the bottom
    // one.
    EXPECT_LE(Distance(line.pixel(topX, topFill + 1), QColor(227, 254, 0)),
              Distance(line.pixel(topX, topFill + 1), QColor(51, 177, 0)));

    // The outline: dark, translucent pixels around the letters.
    int outline = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x) {
            const QColor c = QColor::fromRgba(line.pixel(x, y));
            // Translucent, with red and green under 40: the fill is opaque and the shadow's alpha
            // sits near 50, so only outline pixels match.
            if (c.alpha() >= 100 && c.alpha() < 255 && c.red() < 40 && c.green() < 40)
                ++outline;
        }
    EXPECT_GT(outline, 20);

    // The shadow: the same shape 2 pixels down and right, black at alpha 50: it reaches 2
    // pixels beyond the letters' right and bottom edges, and only there is it alone.
    int lettersRight = 0, lettersBottom = 0, allRight = 0, allBottom = 0, shadowAlone = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x) {
            const QColor c = QColor::fromRgba(line.pixel(x, y));
            if (c.alpha() > 0) {
                allRight = std::max(allRight, x);
                allBottom = std::max(allBottom, y);
            }
            // Alpha 100 and above covers letters and outline; any alpha above zero also covers the
            // shadow, which therefore sets allRight and allBottom.
            if (c.alpha() >= 100) {
                lettersRight = std::max(lettersRight, x);
                lettersBottom = std::max(lettersBottom, y);
            }
            if (c.alpha() >= 45 && c.alpha() <= 55 && c.red() == 0 && c.green() == 0)
                ++shadowAlone;
        }
    EXPECT_EQ(allRight - lettersRight, 2);
    EXPECT_EQ(allBottom - lettersBottom, 2);
    EXPECT_GT(shadowAlone, 20);
}

TEST(LyricRenderer, DrawLyricLineResizesTheWindowAndKeepsItsPlace)
{
    LyricsLineWindow window;
    // DrawLyricLine reaches the window only through this handle.
    const WindowHandle handle = RegisterWindowHandle(&window);
    window.move(50, 700);
    // The width passed, 50, equals the width of the empty line's picture.
    DrawLyricLine(handle, 50, "", 50, "黑体", LyricTopColour, LyricBottomColour);
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible() && window.size() == QSize(50, 55); }));
    DrawLyricLine(handle, 330, "一二三四五六七八九十", 30, "黑体", LyricTopColour, LyricBottomColour);
    ASSERT_TRUE(WaitUntil([&] { return window.size() == QSize(330, 35); }));
    // The resize keeps the top-left corner set by move.
    EXPECT_EQ(window.pos(), QPoint(50, 700));
    EXPECT_EQ(window.Line().size(), QSize(330, 35));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
