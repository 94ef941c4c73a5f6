/*
 * Implements a scroll bar whose position is kept in a ScrollBarState under its mutex and mirrored
 * into a ScrollBarWidget that paints it. ScrollBar's setters change the state and mark it dirty,
 * and Apply, on the UI thread, copies range, orientation and position into the widget. Drags go
 * the other way: Follow turns the pointer into a value, clamps it into the state and copies it
 * back. The widget holds the state weakly; once the state is gone, dragging still repaints but
 * stores nothing.
 */
#include "platform/toolkit/ScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "platform/toolkit/ControlState.h"
#include "platform/toolkit/LockedState.h"
#include "platform/toolkit/ToolkitTheme.h"

namespace {

class ScrollBarState;

// A slim track with a filled part and a round knob; the position follows the
// mouse while the left button is held.
class ScrollBarWidget : public QWidget
{
public:
    ScrollBarWidget(QWidget* parent, std::weak_ptr<ScrollBarState> state) : QWidget(parent), m_state(std::move(state))
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    // Copies of the state's range and position, written by Apply and Follow; painting reads these,
    // not the state.
    int minPos = 0;
    int maxPos = 100;
    int pos = 0;
    bool horizontal = true;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Follow(const QPointF& point);
    // Where pos sits in the range, from 0 to 1: with range 0..100 and pos 25 it is 0.25, and an
    // empty or reversed range gives 0.
    double Fraction() const { return maxPos > minPos ? double(pos - minPos) / (maxPos - minPos) : 0.0; }
    std::weak_ptr<ScrollBarState> m_state;
    bool m_held = false;
};

class ScrollBarState : public ControlState
{
public:
    explicit ScrollBarState(const ScrollBarStyle& s) : style(s) {}
    ScrollBarStyle style;
    int pos = 0;

    QWidget* BuildWidget(QWidget* parentWidget) override
    {
        return new ScrollBarWidget(parentWidget, std::static_pointer_cast<ScrollBarState>(shared_from_this()));
    }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        auto* w = static_cast<ScrollBarWidget*>(widget.data());
        if (!w || !(dirty & (Dirty::Content | Dirty::Style)))
            return;
        std::lock_guard lock(mutex);
        w->minPos = style.MinPos;
        w->maxPos = style.MaxPos;
        // Bit 0 of the style's flags picks a horizontal bar; otherwise the bar is vertical and
        // runs from bottom to top.
        w->horizontal = style.bFlags & 1;
        w->pos = pos;
        w->update();
    }

    // Takes MinPos and MaxPos in either order, so a reversed range still clamps.
    int Clamp(int value) const { return std::clamp(value, std::min(style.MinPos, style.MaxPos), std::max(style.MinPos, style.MaxPos)); }
};

void ScrollBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double length = horizontal ? width() : height();
    const double thickness = horizontal ? height() : width();
    const double knob = std::min(thickness, 10.0);
    const double track = std::max(2.0, thickness * 0.4);
    const double start = knob / 2;
    // The knob's centre travels from knob/2 to length - knob/2: a bar 110 long and 20 thick has a
    // 10-pixel knob and a span of 100, so pos 25 of 0..100 puts the centre at 5 + 25 = 30.
    const double span = std::max(0.0, length - knob);
    const double at = start + span * Fraction();
    // Maps a distance along the bar and one across it to widget coordinates; on a vertical bar the
    // distance along is counted up from the bottom edge.
    auto along = [&](double a, double across) { return horizontal ? QPointF(a, across) : QPointF(across, length - a); };
    const double middle = thickness / 2;
    QPainterPath rail;
    const QPointF a = along(start, middle), b = along(start + span, middle);
    QPen railPen(QColor(0, 0, 0, 40), track, Qt::SolidLine, Qt::RoundCap);
    p.setPen(railPen);
    p.drawLine(a, b);
    QPen fillPen(isEnabled() ? Theme::Accent() : Theme::Disabled(), track, Qt::SolidLine, Qt::RoundCap);
    p.setPen(fillPen);
    p.drawLine(a, along(at, middle));
    p.setPen(QPen(isEnabled() ? Theme::Accent() : Theme::Disabled(), 1.5));
    p.setBrush(underMouse() || m_held ? Theme::SurfaceHover() : Theme::Surface());
    p.drawEllipse(along(at, middle), knob / 2 - 0.75, knob / 2 - 0.75);
}

void ScrollBarWidget::Follow(const QPointF& point)
{
    const double length = horizontal ? width() : height();
    const double thickness = horizontal ? height() : width();
    const double knob = std::min(thickness, 10.0);
    // At least 1, so a bar no longer than its knob does not divide by zero.
    const double span = std::max(1.0, length - knob);
    const double a = horizontal ? point.x() : length - point.y();
    // Inverts the painting: on the 110-pixel bar, a pointer at x = 30 gives (30 - 5) / 100 = 0.25,
    // hence value 25 in 0..100.
    const double fraction = std::clamp((a - knob / 2) / span, 0.0, 1.0);
    const int value = minPos + int(std::lround(fraction * (maxPos - minPos)));
    // The value is clamped into the state first and then copied to the widget, so both hold the
    // same position.
    if (auto s = m_state.lock()) {
        std::lock_guard lock(s->mutex);
        s->pos = s->Clamp(value);
        pos = s->pos;
    }
    update();
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_held = true;
    Follow(event->position());
}

void ScrollBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_held)
        Follow(event->position());
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* event)
{
    auto s = m_state.lock();
    if (event->button() == Qt::LeftButton && m_held) {
        m_held = false;
        // The release point is followed as well, and only then is onLButtonUp fired, so the
        // handler reads the final position.
        Follow(event->position());
        if (s)
            s->Fire(&ControlState::onLButtonUp);
    } else if (event->button() == Qt::RightButton && s) {
        s->Fire(&ControlState::onRButtonUp);
    }
}

} // namespace

bool ScrollBar::Create(ToolkitParent parent, int x, int y, int width, int height, const ScrollBarStyle& style)
{
    auto state = std::make_shared<ScrollBarState>(style);
    state->pos = state->Clamp(style.MinPos);
    return CreateState(state, parent, x, y, width, height);
}

int ScrollBar::Pos() const
{
    return LookLocked(StateAs<ScrollBarState>(), [](const ScrollBarState& s) { return s.pos; });
}

void ScrollBar::Pos(int position)
{
    // Out-of-range positions are clamped, and Dirty::Content makes Apply copy the new value into
    // the widget.
    ChangeLocked(StateAs<ScrollBarState>(), Dirty::Content,
                 [&](ScrollBarState& s) { s.pos = s.Clamp(position); });
}

int ScrollBar::MinPos() const
{
    return LookLocked(StateAs<ScrollBarState>(), [](const ScrollBarState& s) { return s.style.MinPos; });
}

int ScrollBar::MaxPos() const
{
    return LookLocked(StateAs<ScrollBarState>(), [](const ScrollBarState& s) { return s.style.MaxPos; });
}
