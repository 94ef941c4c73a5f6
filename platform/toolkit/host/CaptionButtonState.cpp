/*
 * Draws a host window's caption buttons and runs their clicks. CaptionButtonState::BuildView makes
 * one CaptionButtonView for each state and passes it the state's button bit and a weak pointer to
 * the state. The view paints a plate and a glyph chosen by that bit. On a click it first fires the
 * state's onClick handler, then acts on the host window unless that handler returned 1.
 */
#include "platform/toolkit/host/CaptionButtonState.h"

#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "platform/toolkit/scene/ControlHost.h"
#include "platform/toolkit/scene/PushView.h"
#include "platform/toolkit/look/ToolkitTheme.h"
#include "platform/toolkit/host/ToolkitWindow.h"

namespace {

// Draws the glyph of each caption button in a rounded hover plate.
class CaptionButtonView : public PushView
{
  public:
    // The state is held weakly, so a view that outlives its state does nothing on a click.
    CaptionButtonView(ControlView& parent, int bit, std::weak_ptr<ControlState> state)
        : PushView(&parent), m_bit(bit), m_state(std::move(state))
    {
        cursor = Qt::PointingHandCursor;
        stayOnTop = true;
    }

    void Paint(QPainter& p, const QRect&) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const bool hover = UnderMouse();
        const bool down = IsDown();
        const bool close = m_bit == CaptionButton::Close;
        // The plate shows only while the button is hovered or pressed, and it is more opaque while
        // pressed; the close button has a plate of its own colour.
        if (hover || down) {
            QPainterPath plate;
            plate.addRoundedRect(QRectF(Rect()).adjusted(1, 1, -1, -1), 6, 6);
            p.fillPath(plate,
                       close ? QColor(0xE8, 0x4A, 0x4F, down ? 255 : 225) : QColor(255, 255, 255, down ? 235 : 190));
        }
        // Glyphs are white on the close button's plate and otherwise drawn in the theme's text
        // colour.
        const QColor ink = close && (hover || down) ? QColor(Qt::white) : Theme::Text();
        QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = QRectF(Rect()).center();
        // Each glyph is drawn around the button's centre, within about 6 pixels of it; a bit
        // without a case draws only the plate.
        switch (m_bit) {
        case CaptionButton::Close:
            p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
            p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
            break;
        case CaptionButton::Min: p.drawLine(c + QPointF(-5, 0.5), c + QPointF(5, 0.5)); break;
        case CaptionButton::Max: p.drawRoundedRect(QRectF(c - QPointF(4.5, 4.5), QSizeF(9, 9)), 1.5, 1.5); break;
        case CaptionButton::Menu:
            for (double dy : {-3.5, 0.0, 3.5})
                p.drawLine(c + QPointF(-5, dy), c + QPointF(5, dy));
            break;
        case CaptionButton::Skn: {
            // A T-shirt: the skin.
            QPainterPath shirt;
            shirt.moveTo(c + QPointF(-2.2, -5));
            shirt.lineTo(c + QPointF(-6, -3));
            shirt.lineTo(c + QPointF(-4.5, 0));
            shirt.lineTo(c + QPointF(-3.2, -0.6));
            shirt.lineTo(c + QPointF(-3.2, 5));
            shirt.lineTo(c + QPointF(3.2, 5));
            shirt.lineTo(c + QPointF(3.2, -0.6));
            shirt.lineTo(c + QPointF(4.5, 0));
            shirt.lineTo(c + QPointF(6, -3));
            shirt.lineTo(c + QPointF(2.2, -5));
            shirt.quadTo(c + QPointF(0, -3), c + QPointF(-2.2, -5));
            p.drawPath(shirt);
            break;
        }
        case CaptionButton::Report: {
            p.drawEllipse(c, 5.5, 5.5);
            p.drawLine(c + QPointF(0, -0.5), c + QPointF(0, 3));
            p.setBrush(ink);
            p.drawEllipse(c + QPointF(0, -3), 0.6, 0.6);
            break;
        }
        case CaptionButton::Setting: {
            // A gear: eight teeth round a ring.
            QPainterPath gear;
            // Sixteen points alternate between radius 6 and radius 4.3, and each one becomes a
            // short flat edge 0.18 radians to either side, so the even points form eight teeth and
            // the odd points form the gaps.
            for (int i = 0; i < 16; ++i) {
                const double angle = i * std::numbers::pi / 8;
                const double r = (i % 2 == 0) ? 6.0 : 4.3;
                const QPointF a = c + QPointF(r * std::cos(angle - 0.18), r * std::sin(angle - 0.18));
                const QPointF b = c + QPointF(r * std::cos(angle + 0.18), r * std::sin(angle + 0.18));
                i == 0 ? gear.moveTo(a) : gear.lineTo(a);
                gear.lineTo(b);
            }
            gear.closeSubpath();
            p.drawPath(gear);
            p.drawEllipse(c, 1.8, 1.8);
            break;
        }
        default: break;
        }
    }

  protected:
    // A Fire result of 1 means the handler took the click; then, as when the state is gone,
    // nothing more happens. Otherwise Close closes the window, Min minimises it and Max toggles
    // between maximised and normal; the other buttons have no action of their own.
    void Clicked() override
    {
        auto s = m_state.lock();
        if (!s || s->Fire(&ControlState::onClick) == 1)
            return;
        QWidget* window = &Host().Widget();
        switch (m_bit) {
        case CaptionButton::Close: window->close(); break;
        case CaptionButton::Min: window->showMinimized(); break;
        case CaptionButton::Max: window->isMaximized() ? window->showNormal() : window->showMaximized(); break;
        default: break;
        }
    }

  private:
    int m_bit;
    std::weak_ptr<ControlState> m_state;
};

} // namespace

ControlView* CaptionButtonState::BuildView(ControlView& parentView)
{
    return new CaptionButtonView(parentView, typeBit, weak_from_this());
}
