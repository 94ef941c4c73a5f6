/*
 * Implements the draggable bar. ScrollBar keeps the range and position in a ScrollBarState that
 * any thread reads and writes under its lock, and the state builds a ScrollBarView that draws the
 * bar and handles the mouse. Public setters change the state and mark it dirty; Apply then copies
 * the style and position into the view's own fields, which painting reads without locking.
 * Dragging runs the other way: the view computes a value from the mouse, stores it clamped in the
 * state and keeps the same value for its next paint.
 */
#include "platform/toolkit/controls/ScrollBar.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/look/ToolkitTheme.h"

namespace {

class ScrollBarState;

// A slim track with a filled part and a round knob; the position follows the
// mouse while the left button is held.
class ScrollBarView : public ControlView
{
  public:
    // The state is held weakly, so a view never keeps its state alive; each use locks it and skips
    // the state when it is gone.
    ScrollBarView(ControlView& parent, std::weak_ptr<ScrollBarState> state)
        : ControlView(&parent), m_state(std::move(state))
    {
        cursor = Qt::PointingHandCursor;
    }

    int minPos = 0;
    int maxPos = 100;
    int pos = 0;
    bool horizontal = true;

    void Paint(QPainter& p, const QRect& dirty) override;
    bool Mouse(MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) override;
    void Hover(bool, const QPoint&) override { Update(); }

  private:
    void Follow(const QPointF& point);
    // Where pos sits in the range, from 0 to 1; an empty or reversed range gives 0 and never
    // divides by zero.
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

    ControlView* BuildView(ControlView& parentView) override
    {
        return new ScrollBarView(parentView, std::static_pointer_cast<ScrollBarState>(shared_from_this()));
    }

    // After the base apply, range, orientation (bit 0 of bFlags) and position are copied only when
    // content or style changed and a view exists.
    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        auto* w = static_cast<ScrollBarView*>(view.data());
        if (!w || !(dirty & (Dirty::Content | Dirty::Style)))
            return;
        std::lock_guard lock(mutex);
        w->minPos = style.MinPos;
        w->maxPos = style.MaxPos;
        w->horizontal = style.bFlags & 1;
        w->pos = pos;
        w->Update();
    }

    // Keeps a value within the range whichever bound is larger, so a style with MinPos above
    // MaxPos still clamps; over 0..100, 130 gives 100.
    int Clamp(int value) const
    {
        return std::clamp(value, std::min(style.MinPos, style.MaxPos), std::max(style.MinPos, style.MaxPos));
    }
};

// The knob's diameter is the thickness, up to 10. The rail runs between the knob centres at both
// ends, and the filled part ends at the knob. For a 110 by 10 horizontal bar at 30%, knob is 10,
// start 5 and span 100, so the knob centre sits at 35.
void ScrollBarView::Paint(QPainter& p, const QRect&)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRect rect = Rect();
    const double length = horizontal ? rect.width() : rect.height();
    const double thickness = horizontal ? rect.height() : rect.width();
    const double knob = std::min(thickness, 10.0);
    const double track = std::max(2.0, thickness * 0.4);
    const double start = knob / 2;
    const double span = std::max(0.0, length - knob);
    const double at = start + span * Fraction();
    // Maps a distance along the bar to a point; a vertical bar measures from the bottom, so its
    // minimum is at the bottom.
    auto along = [&](double a, double across) { return horizontal ? QPointF(a, across) : QPointF(across, length - a); };
    const double middle = thickness / 2;
    QPainterPath rail;
    const QPointF a = along(start, middle), b = along(start + span, middle);
    QPen railPen(QColor(0, 0, 0, 40), track, Qt::SolidLine, Qt::RoundCap);
    p.setPen(railPen);
    p.drawLine(a, b);
    QPen fillPen(IsEnabled() ? Theme::Accent() : Theme::Disabled(), track, Qt::SolidLine, Qt::RoundCap);
    p.setPen(fillPen);
    p.drawLine(a, along(at, middle));
    p.setPen(QPen(IsEnabled() ? Theme::Accent() : Theme::Disabled(), 1.5));
    p.setBrush(UnderMouse() || m_held ? Theme::SurfaceHover() : Theme::Surface());
    p.drawEllipse(along(at, middle), knob / 2 - 0.75, knob / 2 - 0.75);
}

// Inverts Paint's layout, with a span of at least 1. On a 110-wide bar over 0..100, x 55 gives (55
// - 5) / 100 = 0.5 and value 50; points past either end give the ends.
void ScrollBarView::Follow(const QPointF& point)
{
    const QRect rect = Rect();
    const double length = horizontal ? rect.width() : rect.height();
    const double thickness = horizontal ? rect.height() : rect.width();
    const double knob = std::min(thickness, 10.0);
    const double span = std::max(1.0, length - knob);
    const double a = horizontal ? point.x() : length - point.y();
    const double fraction = std::clamp((a - knob / 2) / span, 0.0, 1.0);
    const int value = minPos + int(std::lround(fraction * (maxPos - minPos)));
    // The clamped value is stored in the state under its lock and also kept in the view, so the
    // repaint shows it at once.
    if (auto s = m_state.lock())
        pos = LookLocked(s, [&](ScrollBarState& state) { return state.pos = state.Clamp(value); });
    Update();
}

bool ScrollBarView::Mouse(MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    switch (kind) {
    case MouseKind::Press:
    case MouseKind::DoubleClick:
        if (button != Qt::LeftButton)
            return false;
        m_held = true;
        Follow(at);
        return true;
    case MouseKind::Move:
        if (m_held)
            Follow(at);
        // A move is claimed while dragging, and also while any button is held, even for a press
        // that began elsewhere.
        return m_held || held != Qt::NoButton;
    case MouseKind::Release: {
        auto s = m_state.lock();
        if (button == Qt::LeftButton && m_held) {
            m_held = false;
            // The last Follow runs before onLButtonUp, so the handler reads the released position.
            Follow(at);
            if (s)
                s->Fire(&ControlState::onLButtonUp);
        } else if (button == Qt::RightButton && s) {
            s->Fire(&ControlState::onRButtonUp);
        }
        return true;
    }
    }
    return false;
}

} // namespace

bool ScrollBar::Create(ToolkitParent parent, int x, int y, int width, int height, const ScrollBarStyle& style)
{
    auto state = std::make_shared<ScrollBarState>(style);
    // A new bar starts at MinPos; Clamp leaves it as it is, since it is one of the bounds.
    state->pos = state->Clamp(style.MinPos);
    return CreateState(state, parent, x, y, width, height);
}

int ScrollBar::Pos() const
{
    return LookLocked(StateAs<ScrollBarState>(), [](const ScrollBarState& s) { return s.pos; });
}

void ScrollBar::Pos(int position)
{
    // Clamped in the state, and marked as a content change so that Apply refreshes the view.
    ChangeLocked(StateAs<ScrollBarState>(), Dirty::Content, [&](ScrollBarState& s) { s.pos = s.Clamp(position); });
}

int ScrollBar::MinPos() const
{
    return LookLocked(StateAs<ScrollBarState>(), [](const ScrollBarState& s) { return s.style.MinPos; });
}

int ScrollBar::MaxPos() const
{
    return LookLocked(StateAs<ScrollBarState>(), [](const ScrollBarState& s) { return s.style.MaxPos; });
}
