#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/toolkit/GroupBox.h"
#include "platform/toolkit/HostWindow.h"
#include "platform/toolkit/Label.h"
#include "platform/toolkit/ToArgb.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/Wait.h"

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
