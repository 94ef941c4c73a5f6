#include <cstdlib>

#include <QColor>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/toolkit/GroupBox.h"
#include "platform/toolkit/HostWindow.h"
#include "platform/toolkit/Label.h"
#include "platform/toolkit/ControlCanvas.h"
#include "platform/toolkit/ToArgb.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/Wait.h"

namespace {

// A custom control that paints black from half a pixel into it to its right edge, on white.
class HalfPixelEdge : public BaseControl
{
public:
    bool Create(ToolkitParent parent, int x, int y, int width, int height)
    {
        return BaseControl::Create(parent, x, y, width, height, "edge", 1);
    }

protected:
    int OnMessage(int message, std::int64_t, std::int64_t) override
    {
        if (message == ToolkitMessage::Paint) {
            ControlCanvas canvas(*this);
            if (QPainter* p = canvas.Painter()) {
                p->fillRect(0, 0, canvas.Width(), canvas.Height(), Qt::white);
                p->fillRect(QRectF(10.5, 0, canvas.Width() - 10.5, canvas.Height()), Qt::black);
            }
        }
        return 0;
    }
};

} // namespace

// What the listener sees of the toolkit's own choices: borders, readable disabled captions,
// whole texts in small fields.

TEST(ToolkitLook, ABubbleOnATransparentBandShowsItsThinBorder)
{
    // A white box with rounded corners and a label inside, on a transparent window, as a bullet
    // comment's bubble is made: its edges are opaque and darker than its fill (the border, black
    // at alpha 81 over white, about 174), whatever the desktop beneath.
    const WindowHandle band = CreateHostWindow({.width = 300, .height = 100, .toolWindow = true});
    ToolkitWindow window;
    window.BindWindow(band, {.captionbtn = 0, .crbackground = ToArgb(0xFFFFFF), .alp = 0});
    window.Show();
    GroupBox bubble;
    ASSERT_TRUE(bubble.Create(window, 20, 20, 120, 30, "", {.crBackground = ToArgb(0xFFFFFF), .rdBorder = 10}));
    Label name;
    ASSERT_TRUE(name.Create(bubble, 5, 0, 60, 30, "abc", {.crText = ToArgb(0xFF8800)}));
    QImage image;
    ASSERT_TRUE(WaitUntil([&] {
        image = GrabControl(bubble);
        return !image.isNull();
    }));
    image = image.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(120, 30));
    EXPECT_EQ(image.pixelColor(90, 15), QColor(255, 255, 255));
    for (const QPoint at : {QPoint(60, 0), QPoint(60, 29), QPoint(0, 15), QPoint(119, 15)}) {
        const QColor c = image.pixelColor(at);
        SCOPED_TRACE(c.name(QColor::HexArgb).toStdString());
        EXPECT_GE(c.alpha(), 250);
        EXPECT_GE(c.red(), 150);
        EXPECT_LE(c.red(), 200);
    }
}

// Run by the test below in a process of its own, on a screen scaled by 2.
TEST(ToolkitLook, CustomControlsDrawnInTheScreensPixelsAtScale2)
{
    if (!std::getenv("LUMO_TEST_SCALED_CHILD"))
        GTEST_SKIP() << "runs inside DrawnSharpOnAScreenScaledBy2";
    ToolkitHost host(200, 100);
    HalfPixelEdge edge;
    ASSERT_TRUE(edge.Create(host.window, 20, 20, 60, 30));
    QImage picture;
    ASSERT_TRUE(WaitUntil([&] {
        picture = PictureOf(edge);
        return !picture.isNull();
    }));
    EXPECT_EQ(picture.size(), QSize(120, 60));
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    // What the host shows, in the screen's pixels: the edge falls between two of them, sharp
    // (drawn at the control's own size and scaled up, both would be half grey).
    const ControlPlace place = Place(edge);
    const QImage shown = place.host->grab(place.shownRect).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(120, 60));
    EXPECT_EQ(shown.pixelColor(20, 30), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(21, 30), QColor(Qt::black));
    // The mouse still finds it by the control's own coordinates.
    EXPECT_TRUE(CustomViewOf(edge.GetHandle())->Hits(QPoint(59, 29)));
}

TEST(ToolkitLook, DrawnSharpOnAScreenScaledBy2)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("LUMO_TEST_SCALED_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=ToolkitLook.CustomControlsDrawnInTheScreensPixelsAtScale2")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
