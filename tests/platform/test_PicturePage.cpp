#include <memory>
#include <vector>

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/toolkit/controls/GroupBox.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/Page.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/Wait.h"

namespace {

// A clear band like the bullet comments' with a wide page of bubbles on it, the page kept as
// a picture or painted control by control.
struct Band
{
    explicit Band(bool keptAsPicture)
    {
        handle = CreateHostWindow({.width = 900, .height = 150, .toolWindow = true});
        window.BindWindow(handle, {.captionbtn = 0, .crbackground = 0xFFFFFFFF, .alp = 0, .rectround = 20});
        window.Show();
        strip.Create(window, 0, 0, 99999, 300, true, keptAsPicture);
        for (int i = 0; i < 18; ++i) {
            // Some lie across the tiles' edges (every 512 pixels).
            const int x = 20 + i * 170;
            const int y = 10 + 40 * (i % 3);
            auto box = std::make_unique<GroupBox>();
            box->Create(strip, x, y, 150, 30, "", {.crBackground = ToArgb(0xFFFFFF), .rdBorder = 10});
            auto name = std::make_unique<Label>();
            name->Create(*box, 5, 0, 50, 30, "name" + std::to_string(i), {.crText = ToArgb(0xFF8800)});
            auto text = std::make_unique<Label>();
            text->Create(*box, 58, 0, 90, 30, "comment " + std::to_string(i), {.crText = ToArgb(0)});
            boxes.push_back(std::move(box));
            names.push_back(std::move(name));
            texts.push_back(std::move(text));
        }
    }
    QWidget* Widget() const { return WidgetOfHandle(handle); }
    QImage Shown() const { return Widget()->grab().toImage(); }

    WindowHandle handle = 0;
    ToolkitWindow window;
    Page strip;
    std::vector<std::unique_ptr<GroupBox>> boxes;
    std::vector<std::unique_ptr<Label>> names;
    std::vector<std::unique_ptr<Label>> texts;
};

// Whether every pixel of the rectangle is clear.
bool Clear(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

// A page kept as a picture shows the very pixels its controls paint, through moves, a control
// that goes, a text that changes and a trip across many tiles; a move repaints only where its
// bubbles were and are.
TEST(PicturePage, ShowsWhatItsControlsPaintAsTheyMoveChangeAndGo)
{
    Band plain(false), kept(true);
    PumpFor(50);
    ASSERT_FALSE(plain.Shown().isNull());
    EXPECT_TRUE(kept.Shown() == plain.Shown());

    for (int step = 0; step < 3; ++step) {
        PaintWatch watch(kept.Widget());
        QRegion bubbles;
        for (const auto& box : kept.boxes) {
            const QRect at(kept.strip.Left() + box->Left(), box->Top(), box->Width(), box->Height());
            bubbles += at | at.translated(-2, 0);
        }
        kept.strip.Left(kept.strip.Left() - 2);
        plain.strip.Left(plain.strip.Left() - 2);
        ASSERT_TRUE(WaitUntil([&] { return !watch.painted.isEmpty(); }));
        PumpFor(20);
        EXPECT_TRUE((watch.painted - bubbles).isEmpty()) << watch.painted.boundingRect().width();
        EXPECT_TRUE(kept.Shown() == plain.Shown()) << step;
    }

    // The middle bubble goes, another's text changes: the tiles they were on are drawn again.
    const QRect gone(kept.strip.Left() + kept.boxes[4]->Left(), kept.boxes[4]->Top(), 150, 30);
    for (Band* band : {&plain, &kept}) {
        band->boxes[4]->Destroy();
        band->texts[2]->Text("changed");
    }
    PumpFor(50);
    const QImage shown = kept.Shown();
    EXPECT_TRUE(Clear(shown, gone));
    EXPECT_TRUE(shown == plain.Shown());

    // Far along: the bubbles that were off the band's right edge come into sight.
    for (int left : {-700, -1400, -2100}) {
        kept.strip.Left(left);
        plain.strip.Left(left);
        PumpFor(30);
        EXPECT_TRUE(kept.Shown() == plain.Shown()) << left;
    }
}
