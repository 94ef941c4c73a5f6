#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

#include "platform/toolkit/controls/Button.h"
#include "platform/toolkit/scene/ControlCanvas.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/Page.h"
#include "platform/toolkit/controls/ThunderButton.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

// A custom control painted one solid colour (with a blue mark when one is set), counting the
// messages it hears.
class Swatch : public BaseControl
{
  public:
    bool Create(ToolkitParent parent, int x, int y, int width, int height)
    {
        return BaseControl::Create(parent, x, y, width, height, "swatch", 1);
    }
    int ups = 0;
    int entered = 0;
    int left = 0;
    QRect mark;

  protected:
    int OnMessage(int message, std::int64_t, std::int64_t) override
    {
        if (message == ToolkitMessage::Paint) {
            ControlCanvas canvas(*this);
            if (QPainter* p = canvas.Painter()) {
                p->fillRect(0, 0, canvas.Width(), canvas.Height(), Qt::red);
                p->fillRect(mark, Qt::blue);
            }
        }
        ups += message == ToolkitMessage::LButtonUp;
        entered += message == ToolkitMessage::MouseEntered;
        left += message == ToolkitMessage::MouseLeft;
        return 0;
    }
};

void CountClicks(BaseControl& control, int& clicks)
{
    control.BindClick([&clicks] { return ++clicks, 0; });
}

// A pressed control keeps the mouse until the release; the click counts only when the release
// is over it; its button-up comes wherever the mouse was let go.
TEST(ControlHost, APressedControlKeepsTheMouseUntilTheRelease)
{
    ToolkitHost host;
    Button button;
    button.Create(host.window, 10, 40, 80, 30, "ok");
    Swatch swatch;
    swatch.Create(host.window, 200, 40, 40, 40);
    int clicks = 0, swatchClicks = 0;
    CountClicks(button, clicks);
    CountClicks(swatch, swatchClicks);

    SendMouseTo(button, QEvent::MouseButtonPress, {5, 5});
    SendMouseTo(button, QEvent::MouseMove, {200, 5}, Qt::NoButton, Qt::LeftButton);
    SendMouseTo(button, QEvent::MouseButtonRelease, {200, 5});
    EXPECT_EQ(clicks, 0) << "let go beside it";
    EXPECT_EQ(swatchClicks, 0) << "the press belonged to the button";
    EXPECT_EQ(swatch.ups, 0);

    SendMouseTo(button, QEvent::MouseButtonPress, {5, 5});
    SendMouseTo(button, QEvent::MouseMove, {200, 5}, Qt::NoButton, Qt::LeftButton);
    SendMouseTo(button, QEvent::MouseMove, {6, 6}, Qt::NoButton, Qt::LeftButton);
    SendMouseTo(button, QEvent::MouseButtonRelease, {6, 6});
    EXPECT_EQ(clicks, 1) << "back over it before the release";

    SendMouseTo(swatch, QEvent::MouseButtonPress, {20, 20});
    SendMouseTo(swatch, QEvent::MouseMove, {-150, 20}, Qt::NoButton, Qt::LeftButton);
    SendMouseTo(swatch, QEvent::MouseButtonRelease, {-150, 20});
    EXPECT_EQ(swatch.ups, 1) << "the custom control hears the release after leaving";
    EXPECT_EQ(swatchClicks, 0);
    EXPECT_EQ(clicks, 1);
}

// A disabled control runs no click and hears no button: its parent gets the press and the
// release, as if the control were not there. A control on a disabled parent is disabled too, and
// the press falls through both to the host, which drags the window.
TEST(ControlHost, ADisabledControlLeavesThePressToItsParent)
{
    ToolkitHost host;
    Swatch board;
    board.Create(host.window, 0, 40, 300, 100);
    Button button;
    ThunderButton thunder;
    Swatch swatch;
    button.Create(board, 10, 10, 60, 30, "下一页");
    thunder.Create(board, 80, 10, 60, 30, "搜索");
    swatch.Create(board, 150, 10, 40, 40);
    BaseControl* const controls[] = {&button, &thunder, &swatch};
    int clicks[3] = {};
    for (int i = 0; i < 3; ++i)
        CountClicks(*controls[i], clicks[i]);
    int boardClicks = 0;
    CountClicks(board, boardClicks);
    QWidget* window = Place(board).host;

    const struct
    {
        const char* what;
        bool controlDisabled;
        bool boardDisabled;
        int clicks;      // of the control
        int boardClicks; // and of its parent
        QPoint dragged;  // how far the window went
    } cases[] = {
        {"the control disabled", true, false, 0, 1, {0, 0}},
        {"its parent disabled", false, true, 0, 0, {20, 10}},
        {"both enabled", false, false, 1, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board.Disable(c.boardDisabled);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            clicks[i] = 0;
            controls[i]->Disable(c.controlDisabled);
            const int boardUps = board.ups;
            boardClicks = 0;
            // A press, a move of (20, 10) with the button held, the release over the control.
            const QPoint before = window->pos();
            SendMouseTo(*controls[i], QEvent::MouseButtonPress, {5, 5});
            SendMouseTo(*controls[i], QEvent::MouseMove, {25, 15}, Qt::NoButton, Qt::LeftButton);
            SendMouseTo(*controls[i], QEvent::MouseButtonRelease, {25, 15});
            EXPECT_EQ(clicks[i], c.clicks);
            EXPECT_EQ(boardClicks, c.boardClicks);
            EXPECT_EQ(board.ups - boardUps, c.boardClicks) << "the parent's button-up";
            EXPECT_EQ(window->pos() - before, c.dragged);
            controls[i]->Disable(false);
        }
    }
    EXPECT_EQ(swatch.ups, 1) << "only the enabled custom control heard its button";
}

// Later siblings lie on top; a child shows and takes the mouse only inside its parent; a point
// on no control goes to the host, which moves when its background is dragged.
TEST(ControlHost, TheTopmostControlInsideItsParentTakesThePointAndTheRestFallsToTheHost)
{
    ToolkitHost host;
    Page page;
    page.Create(host.window, 0, 40, 100, 100);
    Button under, over;
    under.Create(page, 10, 10, 80, 30, "under");
    over.Create(page, 50, 10, 80, 30, "over"); // its right part lies outside the page
    int underClicks = 0, overClicks = 0;
    CountClicks(under, underClicks);
    CountClicks(over, overClicks);
    EXPECT_EQ(Place(over).shownRect, QRect(50, 50, 50, 30));

    QWidget* window = Place(page).host;
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(30, 60));
    EXPECT_EQ(underClicks, 1);

    // Outside the page the button neither takes the press nor keeps the host from its drag.
    const QPoint before = window->pos();
    SendMouse(window, QEvent::MouseButtonPress, {120, 60});
    SendMouse(window, QEvent::MouseMove, {140, 70}, Qt::NoButton, Qt::LeftButton);
    SendMouse(window, QEvent::MouseButtonRelease, {140, 70});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(window->pos(), before + QPoint(20, 10)) << "the background drags the window";

    // A press a control takes drags nothing.
    SendMouse(window, QEvent::MouseButtonPress, {30, 60});
    SendMouse(window, QEvent::MouseMove, {50, 70}, Qt::NoButton, Qt::LeftButton);
    SendMouse(window, QEvent::MouseButtonRelease, {50, 70});
    EXPECT_EQ(window->pos(), before + QPoint(20, 10));
}

// A move repaints where the control was and where it is, nothing else; a control inside a
// hidden page, or outside the window, repaints nothing at all.
TEST(ControlHost, AMoveRepaintsOnlyTheOldAndNewPlace)
{
    ToolkitHost host;
    Page strip, hidden;
    strip.Create(host.window, 0, 40, 99999, 60);
    hidden.Create(host.window, 0, 120, 380, 60, false);
    Label shown, far, inHidden;
    shown.Create(strip, 10, 0, 60, 30, "a");
    far.Create(strip, 5000, 0, 60, 30, "b");
    inHidden.Create(hidden, 10, 0, 60, 30, "c");
    QWidget* window = Place(shown).host;
    PumpFor(50);

    PaintWatch watch(window);
    strip.Left(-2);
    ASSERT_TRUE(WaitUntil([&] { return !watch.painted.isEmpty(); }));
    PumpFor(20);
    EXPECT_EQ(watch.painted.boundingRect(), QRect(8, 40, 62, 30));

    watch.painted = {};
    far.Left(4000);
    inHidden.Left(50);
    hidden.Left(5);
    PumpFor(50);
    EXPECT_TRUE(watch.painted.isEmpty()) << watch.painted.boundingRect().x();
}

// A custom control that paints again repaints on its host only the pixels that changed, and
// nothing when its picture is the same.
TEST(ControlHost, APaintRepaintsOnlyWhatChanged)
{
    ToolkitHost host;
    Swatch swatch;
    swatch.Create(host.window, 10, 40, 60, 30);
    ASSERT_TRUE(WaitUntil([&] { return !PictureOf(swatch).isNull(); }));
    QWidget* window = Place(swatch).host;
    PumpFor(50);

    PaintWatch watch(window);
    for (int i = 0; i < 5; ++i) {
        swatch.Redraw();
        PumpFor(10);
    }
    PumpFor(30);
    EXPECT_TRUE(watch.painted.isEmpty()) << watch.painted.boundingRect().width();

    swatch.mark = QRect(5, 6, 4, 3);
    swatch.Redraw();
    ASSERT_TRUE(WaitUntil([&] { return !watch.painted.isEmpty(); }));
    PumpFor(20);
    EXPECT_EQ(watch.painted.boundingRect(), QRect(15, 46, 4, 3));
}

// A disabled custom control is drawn at 0.45 over what lies beneath; the tooltip is the one of
// the control under the mouse; entering and leaving are told once each.
TEST(ControlHost, DisabledFadeTooltipsAndHover)
{
    ToolkitHost host;
    Swatch swatch;
    swatch.Create(host.window, 40, 60, 40, 40);
    ASSERT_TRUE(IsShown(swatch));
    QWidget* window = Place(swatch).host;
    const QColor beneath = window->grab(QRect(10, 80, 1, 1)).toImage().pixelColor(0, 0);
    EXPECT_EQ(GrabControl(swatch).pixelColor(20, 20), QColor(Qt::red));
    swatch.Disable(true);
    const QColor faded = GrabControl(swatch).pixelColor(20, 20);
    EXPECT_NEAR(faded.red(), 0.45 * 255 + 0.55 * beneath.red(), 2);
    EXPECT_NEAR(faded.green(), 0.55 * beneath.green(), 2);
    swatch.Disable(false);

    swatch.Tips("颜色");
    QHelpEvent help(QEvent::ToolTip, QPoint(60, 80), window->mapToGlobal(QPoint(60, 80)));
    QApplication::sendEvent(window, &help);
    QTextDocument tip;
    tip.setHtml(QToolTip::text());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("颜色"));
    QToolTip::hideText();

    SendMouseTo(swatch, QEvent::MouseMove, {5, 5}, Qt::NoButton);
    SendMouseTo(swatch, QEvent::MouseMove, {6, 6}, Qt::NoButton);
    EXPECT_EQ(swatch.entered, 1);
    SendMouseTo(swatch, QEvent::MouseMove, {100, 6}, Qt::NoButton);
    EXPECT_EQ(swatch.left, 1);

    // Straight from the control onto an edit's own widget, where the host hears no move.
    SendMouseTo(swatch, QEvent::MouseMove, {6, 6}, Qt::NoButton);
    EXPECT_EQ(swatch.entered, 2);
    Edit edit;
    edit.Create(host.window, 80, 60, 100, 25);
    ASSERT_NE(edit.Widget(), nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(edit.Widget(), &enter);
    EXPECT_EQ(swatch.left, 2);
}

// An edit keeps a real widget, placed at its host position, cut to its page and shown only
// while the page is.
TEST(ControlHost, AnEditsWidgetFollowsItsPage)
{
    ToolkitHost host;
    Page page;
    page.Create(host.window, 20, 40, 100, 50);
    Edit edit;
    edit.Create(page, 10, 5, 200, 25, "id");
    QWidget* line = edit.Widget();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->parentWidget(), Place(edit).host);
    EXPECT_EQ(line->geometry(), QRect(30, 45, 200, 25));
    EXPECT_EQ(line->mask(), QRegion(0, 0, 90, 25));
    EXPECT_TRUE(line->isVisible());
    page.Hide();
    EXPECT_FALSE(line->isVisible());
    page.Move(0, 40, 380, 50);
    EXPECT_FALSE(line->isVisible()) << "a move of a hidden page shows nothing";
    page.Show();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(10, 45, 200, 25));
    EXPECT_TRUE(line->mask().isEmpty()) << "wholly inside its page now";

    // An edit on a page that has not yet shown gets its widget, with all it was told, when it does.
    Page later;
    later.Create(host.window, 0, 100, 380, 50, false);
    Edit waiting;
    waiting.Create(later, 5, 5, 100, 25, "later");
    waiting.Tips("hint");
    waiting.Disable(true);
    EXPECT_EQ(waiting.Widget(), nullptr);
    later.Show();
    auto* typed = qobject_cast<QLineEdit*>(waiting.Widget());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(), QStringLiteral("later"));
    EXPECT_FALSE(typed->isEnabled());
    EXPECT_TRUE(typed->isVisible());
    EXPECT_TRUE(typed->toolTip().contains(QStringLiteral("hint")));
}

} // namespace
