#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/huakuaitiao.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

struct SliderTest : ::testing::Test
{
    void SetUp() override { Make(152); }

    void Make(int width)
    {
        ASSERT_TRUE(slider.Create(host.window, 20, 40, width, 10, SolidPng(30, 5, Qt::lightGray), {5, 5, 5, 5},
                                  SolidPng(23, 21, Qt::white), SolidPng(23, 21, Qt::yellow),
                                  SolidPng(23, 21, Qt::green), 0.0f));
        ASSERT_TRUE(IsBuilt(slider));
        slider.SetChangeHandler([this](int v) { changes.push_back(v); });
        slider.BindLButtonUp([this] {
            valueAtRelease = slider.Value();
            return 0;
        });
    }

    void Press(int x) { SendMouseTo(slider, QEvent::MouseButtonPress, {x, 10}); }
    void MoveTo(int x) { SendMouseTo(slider, QEvent::MouseMove, {x, 10}, Qt::NoButton, Qt::LeftButton); }
    void Release(int x) { SendMouseTo(slider, QEvent::MouseButtonRelease, {x, 10}); }

    ToolkitHost host;
    huakuaitiao slider;
    std::vector<int> changes;
    float valueAtRelease = -1;
};

// The progress slider's numbers: track 129, value 50 puts the thumb at 64, 0.
TEST_F(SliderTest, ThumbRectangleFollowsTheValue)
{
    EXPECT_EQ(slider.Height(), 20);
    EXPECT_EQ(slider.TrackWidth(), 129);
    EXPECT_EQ(slider.ThumbState(), 1);
    slider.Value(50);
    EXPECT_EQ(slider.ThumbRectangle(), QRectF(64, 0, 23, 21));
    // Values from outside are kept as given, but the thumb stays on the track.
    slider.Value(130);
    EXPECT_FLOAT_EQ(slider.Value(), 130);
    EXPECT_EQ(slider.ThumbRectangle().left(), 129);
    slider.Value(-20);
    EXPECT_EQ(slider.ThumbRectangle().left(), 0);
}

// Hover, press, drag 13 pixels, release: the value, the handler and the states.
TEST_F(SliderTest, DragSetsTheValueAndReportsIt)
{
    MoveTo(5);
    EXPECT_EQ(slider.ThumbState(), 2);
    Press(5);
    EXPECT_TRUE(slider.Dragging());
    EXPECT_EQ(slider.ThumbState(), 3);
    MoveTo(18);
    EXPECT_NEAR(slider.Value(), 13.0 / 129 * 100, 1e-4);
    EXPECT_EQ(changes, std::vector<int>{10});
    EXPECT_EQ(slider.ThumbRectangle().left(), 13);
    Release(18);
    EXPECT_FALSE(slider.Dragging());
    EXPECT_EQ(slider.ThumbState(), 1);
    EXPECT_NEAR(valueAtRelease, 10.0775, 1e-3);
}

// Past either end the value pins at 0 or 100, and the handler hears each change once.
TEST_F(SliderTest, DragPastTheEndsPinsTheValue)
{
    Press(5);
    MoveTo(400);
    MoveTo(500);
    EXPECT_FLOAT_EQ(slider.Value(), 100);
    MoveTo(-300);
    MoveTo(-400);
    EXPECT_FLOAT_EQ(slider.Value(), 0);
    EXPECT_EQ(changes, (std::vector<int>{100, 0}));
}

// A press on the track beside the thumb moves nothing.
TEST_F(SliderTest, PressBesideTheThumbChangesNothing)
{
    Press(80);
    EXPECT_FALSE(slider.Dragging());
    EXPECT_EQ(slider.ThumbState(), 1);
    MoveTo(90);
    EXPECT_FLOAT_EQ(slider.Value(), 0);
    EXPECT_TRUE(changes.empty());
}

// The player's ticks set the value from a worker; while the thumb is held they are
// ignored, so the seek lands where the listener lets go.
TEST_F(SliderTest, ValuesFromOutsideWaitForTheRelease)
{
    Press(5);
    MoveTo(69);
    std::thread([&] { slider.Value(80); }).join();
    PumpFor(20);
    EXPECT_NEAR(slider.Value(), 64.0 / 129 * 100, 1e-4);
    EXPECT_EQ(slider.ThumbRectangle().left(), 64);
    Release(69);
    EXPECT_NEAR(valueAtRelease, 64.0 / 129 * 100, 1e-4);
    std::thread([&] { slider.Value(80); }).join();
    EXPECT_FLOAT_EQ(slider.Value(), 80);
}

// The mouse leaving returns a hovered or pressed thumb to normal without ending the drag.
TEST_F(SliderTest, MouseLeavingKeepsTheDrag)
{
    Press(5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Place(slider).host, &leave);
    EXPECT_EQ(slider.ThumbState(), 1);
    EXPECT_TRUE(slider.Dragging());
}

// The note animation steps through frames 0 to 8 on its 80 ms timer.
TEST_F(SliderTest, NoteFramesCycle)
{
    std::vector<int> seen;
    WaitUntil(
        [&] {
            const int f = slider.Frame();
            if (seen.empty() || seen.back() != f)
                seen.push_back(f);
            return seen.size() > 10;
        },
        3000);
    ASSERT_GT(seen.size(), 10u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 9);
}

// The note's frames repaint only where the note drifts (from 9 pixels above and left of the
// thumb's corner to 15 below and right of it), never the whole control; a value that leaves the
// thumb where it is repaints nothing more.
TEST_F(SliderTest, NoteFramesRepaintOnlyTheNote)
{
    slider.Value(50);
    PumpFor(50);
    const QRect thumb = slider.ThumbRectangle().toRect();
    const QRect noteArea = QRect(thumb.topLeft() - QPoint(9, 9), QSize(24, 24))
                               .intersected(QRect(0, 0, slider.Width(), slider.Height()))
                               .translated(Place(slider).rect.topLeft());
    PaintWatch watch(Place(slider).host);
    const int first = slider.Frame();
    ASSERT_TRUE(WaitUntil([&] { return slider.Frame() != first && !watch.painted.isEmpty(); }, 3000));
    for (int i = 0; i < 4; ++i) {
        slider.Value(50);
        PumpFor(60);
    }
    EXPECT_FALSE(watch.painted.isEmpty());
    EXPECT_TRUE(noteArea.contains(watch.painted.boundingRect()))
        << watch.painted.boundingRect().x() << "," << watch.painted.boundingRect().y() << " "
        << watch.painted.boundingRect().width() << "x" << watch.painted.boundingRect().height();
}

// The 30 x 5 track picture with margins 5, 5, 5, 5 fills its band (11.5, 7.5) 129 x 5, centred
// in the 20 px control: five whole rows of red at every column of the track, nothing else.
TEST(SliderTrack, TrackPictureFillsItsBandCentred)
{
    ToolkitHost host;
    huakuaitiao slider;
    const std::string clear = SolidPng(23, 21, Qt::transparent);
    ASSERT_TRUE(
        slider.Create(host.window, 0, 40, 152, 10, SolidPng(30, 5, Qt::red), {5, 5, 5, 5}, clear, clear, clear, 0.0f));
    ASSERT_TRUE(IsBuilt(slider));
    ASSERT_TRUE(WaitUntil([&] { return !PictureOf(slider).isNull(); }));
    const QImage picture = PictureOf(slider);
    ASSERT_EQ(picture.height(), 20);
    // Columns right of the note picture, which drifts about the thumb's top-left corner.
    for (int x : {20, 40, 100, 139}) {
        SCOPED_TRACE(x);
        std::vector<int> rows;
        for (int y = 0; y < picture.height(); ++y) {
            const QColor c = QColor::fromRgba(picture.pixel(x, y));
            if (c.alpha() == 0)
                continue;
            rows.push_back(y);
            EXPECT_EQ(c, QColor(Qt::red)) << "row " << y;
        }
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows.back() - rows.front(), 4);
        EXPECT_GE(rows.front(), 7);
        EXPECT_LE(rows.front(), 8);
    }
    // The track ends at the thumb's centre at value 100: 11.5 + 129.
    EXPECT_EQ(qAlpha(picture.pixel(140, 10)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(141, 10)), 0);
}

// A control no wider than its thumb has no track: dragging gives 0, never a division by zero.
TEST(SliderNarrow, TrackNoWiderThanTheThumbGivesZero)
{
    ToolkitHost host;
    huakuaitiao slider;
    slider.Create(host.window, 0, 40, 23, 10, SolidPng(30, 5, Qt::gray), {5, 5, 5, 5}, SolidPng(23, 21, Qt::white),
                  SolidPng(23, 21, Qt::white), SolidPng(23, 21, Qt::white), 0.0f);
    SendMouseTo(slider, QEvent::MouseButtonPress, {5, 10});
    SendMouseTo(slider, QEvent::MouseMove, {15, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(slider.Value(), 0);
}

} // namespace
