#include <thread>

#include <QColor>
#include <gtest/gtest.h>

#include "common/NewObj.h"
#include "common/RoundPictures.h"
#include "platform/toolkit/look/ToArgb.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

const Argb White = ToArgb(0xFFFFFF);
const Argb Blue = ToArgb(0xFF8800);

// A pixel of the picture the control last painted.
QColor PixelAt(BaseControl& control, QPoint at)
{
    const QImage picture = PictureOf(control);
    return picture.isNull() ? QColor() : QColor::fromRgba(picture.pixel(at));
}

struct NewObjTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(cover.Create(host.window, 8, 40, 50, 50, SolidPng(64, 64, Qt::red), White, Blue, ToArgb(0x00FF00)));
        ASSERT_TRUE(IsBuilt(cover));
        // Decoded on a decode thread, then faded in: the host shows the picture whole, however
        // late a busy machine runs the transition's frames.
        ASSERT_TRUE(WaitUntil([this] {
            const QImage shown = GrabControl(cover);
            return shown.pixelColor(25, 25) == QColor(Qt::red) && shown.pixelColor(2, 25) == QColor(Qt::white);
        }));
        cover.BindClick([this] {
            ++clicks;
            return 0;
        });
    }
    ToolkitHost host;
    NewObj cover;
    int clicks = 0;
};

// The ring shows the colour of the mouse's state; the picture fills the inner disc.
TEST_F(NewObjTest, RingFollowsTheMouseAndAClickLandsOnRelease)
{
    const QPoint ring(2, 25); // in the band (1, 1, 48, 48) minus (3, 3, 44, 44)
    const QPoint centre(25, 25);
    EXPECT_EQ(PixelAt(cover, ring), QColor(Qt::white));
    EXPECT_EQ(PixelAt(cover, centre), QColor(Qt::red));
    EXPECT_EQ(qAlpha(PictureOf(cover).pixel(0, 0)), 0);
    // The host window shows that picture where the control lies.
    const QImage shown = GrabControl(cover);
    EXPECT_EQ(shown.pixelColor(ring), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(centre), QColor(Qt::red));

    struct Step
    {
        QEvent::Type type;
        QColor ring;
        int clicks;
    };
    const Step steps[] = {
        {QEvent::MouseMove, QColor(0, 136, 255), 0},
        {QEvent::MouseButtonPress, QColor(0, 255, 0), 0},
        {QEvent::MouseButtonRelease, QColor(0, 136, 255), 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.type));
        SendMouseTo(cover, step.type, centre, step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
        EXPECT_EQ(PixelAt(cover, ring), step.ring);
        EXPECT_EQ(clicks, step.clicks);
    }
    // A repaint the toolkit asks for shows the normal ring until the next mouse message.
    cover.Redraw();
    EXPECT_EQ(PixelAt(cover, ring), QColor(Qt::white));
}

// The transparent corners of the square do not take the mouse.
TEST_F(NewObjTest, CornersDoNotTakeClicks)
{
    SendMouseTo(cover, QEvent::MouseButtonPress, QPoint(2, 2));
    SendMouseTo(cover, QEvent::MouseButtonRelease, QPoint(2, 2));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(PixelAt(cover, QPoint(2, 25)), QColor(Qt::white));
}

// The same bytes change nothing; other bytes fade in and leave later repaints immediate.
TEST_F(NewObjTest, NewPictureFadesInOnceAndSameBytesDrawNothing)
{
    const QImage before = PictureOf(cover);
    cover.Image(cover.Image());
    EXPECT_EQ(PictureOf(cover).cacheKey(), before.cacheKey());

    const std::string blue = SolidPng(30, 30, Qt::blue);
    std::thread([&] { cover.Image(blue); }).join(); // covers arrive from workers
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(cover, QPoint(25, 25)) == QColor(Qt::blue); }));
    EXPECT_EQ(cover.Image(), blue);
    // After the transition a hover paints at once.
    PumpFor(400);
    SendMouseTo(cover, QEvent::MouseMove, QPoint(25, 25), Qt::NoButton);
    EXPECT_EQ(PixelAt(cover, QPoint(2, 25)), QColor(0, 136, 255));
}

// Undecodable bytes and ring width 0.
TEST(NewObjPictures, EmptyOrBrokenBytesGiveAPlainDiscAndRingZeroCoversIt)
{
    ToolkitHost host;
    NewObj broken;
    broken.Create(host.window, 0, 40, 50, 50, "not a picture");
    ASSERT_TRUE(WaitUntil([&] { return !broken.DecodePending(); }));
    EXPECT_FALSE(broken.HasRoundImage());
    EXPECT_EQ(PixelAt(broken, QPoint(25, 25)), QColor(Qt::white));

    NewObj full;
    full.Create(host.window, 60, 40, 50, 50, SolidPng(50, 50, Qt::red), {}, {}, {}, 0);
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(full, QPoint(2, 25)) == QColor(Qt::red); }));
}

// A huge network picture is decoded no larger than the control needs, on a decode thread: 16
// megapixels decoded whole would take 64 MB; asked for at the control's size they take little.
TEST(NewObjPictures, LargePictureIsScaledToTheControl)
{
    ToolkitHost host;
    const std::string huge = SolidPng(4096, 4096, Qt::green);
    NewObj tile;
    const long growth = PeakGrowthMb([&] {
        tile.Create(host.window, 0, 40, 60, 60, huge);
        ASSERT_TRUE(WaitUntil([&] { return tile.HasRoundImage(); }, 10000));
    });
    EXPECT_LT(growth, 40) << "MB";
    EXPECT_FALSE(tile.DecodePending());
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(tile, QPoint(30, 30)) == QColor(Qt::green); }));
}

// Tiles made on a worker get their pictures there, often before the window's thread has built
// them: each picture is decoded once, where it came, and the build waits for no decode.
TEST(NewObjPictures, PicturesGivenBeforeTheBuildAreNotDecodedOnTheWindowsThread)
{
    ToolkitHost host;
    NewObj tiles[2];
    const QColor colours[2] = {Qt::red, Qt::blue};
    const int before = RoundPicturesMadeOnUiThread();
    std::thread([&] {
        for (int n = 0; n < 2; ++n) {
            tiles[n].Create(host.window, 60 * n, 40, 50, 50, "");
            tiles[n].Image(SolidPng(100, 100, colours[n]));
        }
    }).join();
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return IsBuilt(tiles[n]); })) << n;
        EXPECT_TRUE(WaitUntil([&] { return PixelAt(tiles[n], QPoint(25, 25)) == colours[n]; })) << n;
    }
    EXPECT_EQ(RoundPicturesMadeOnUiThread(), before);
}

} // namespace
