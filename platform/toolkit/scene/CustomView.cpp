/*
 * Shows a custom-drawn control as a picture handed to it, and turns the host's mouse events into
 * toolkit messages sent to the control's state. A new picture either starts a timed cross-fade
 * from the old one, replaces the end picture of a running fade, or repaints only the pixels that
 * differ. Hit testing can follow the picture's alpha channel. The state is held weakly, so each
 * step locks it first, and once the state is gone a hit is still taken but nothing is sent.
 */
#include "platform/toolkit/scene/CustomView.h"
#include "platform/toolkit/model/LockedState.h"

#include <algorithm>

#include <QPainter>

#include "platform/toolkit/controls/CustomState.h"

namespace {

// The smallest rectangle, in the pictures' own pixels, outside which two pictures of one size
// agree: empty when they are the same, the whole picture when they cannot be compared.
QRect ChangedPixels(const QImage& before, const QImage& after)
{
    // Pictures that differ in size, format or pixel ratio, or are not 32 bits deep, count as
    // changed throughout, because the rows are compared as 32-bit words.
    if (before.size() != after.size() || before.format() != after.format() || after.depth() != 32 ||
        before.devicePixelRatio() != after.devicePixelRatio())
        return after.rect();
    // Starting values that any differing row replaces: left starts at the width so the first min
    // lowers it, and top below zero means nothing differs.
    int left = after.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
        if (std::equal(a, a + after.width(), b))
            continue;
        int first = 0;
        // The row is known to differ, so both scans stop inside it.
        while (a[first] == b[first])
            ++first;
        int last = after.width() - 1;
        while (a[last] == b[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    if (top < 0)
        return {};
    // Corners are inclusive: if only pixel (3,7) differs, the result is the 1x1 rectangle at
    // (3,7).
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

CustomView::CustomView(ControlView& parent, std::weak_ptr<CustomState> state)
    : ControlView(&parent), m_state(std::move(state))
{
    m_transition.setTimerType(Qt::PreciseTimer);
    connect(&m_transition, &QTimer::timeout, this, [this] { TransitionStep(); });
    // Each tick of the control's own timer becomes a Timer message to its state, while the state
    // lives.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (auto s = State())
            s->Send(ToolkitMessage::Timer, s->handle);
    });
}

std::shared_ptr<CustomState> CustomView::State() const
{
    return m_state.lock();
}

void CustomView::Present(const QImage& picture)
{
    auto s = State();
    // A positive frame count asks for a cross-fade. The period has 30 as its fallback and is kept
    // at one millisecond or more below.
    const int frames = ReadLocked(s, &CustomState::animationFrames);
    const int period = ReadLocked(s, &CustomState::animationPeriodMs, 30);
    // A fade needs an earlier picture to fade from and no fade already running.
    if (frames > 0 && !m_picture.isNull() && !m_transition.isActive()) {
        m_from = m_picture;
        m_picture = picture;
        m_frames = frames;
        m_frame = 0;
        if (s)
            s->Send(ToolkitMessage::TransitionStarts);
        m_transition.start(std::max(1, period));
        Update();
    } else if (m_transition.isActive() || m_picture.isNull()) {
        // A drawing during a running transition becomes its new end picture.
        m_picture = picture;
        Update();
    } else {
        // A control that paints again and again (the slider's note every 80 ms, its thumb at
        // every player tick) repaints on the host only what changed, often nothing at all.
        const QRect changed = ChangedPixels(m_picture, picture);
        m_picture = picture;
        if (changed.isEmpty())
            return;
        // Converts picture pixels to local coordinates. At ratio 2, pixels at (10,4) of size 5x3
        // become (5,2) of size 2.5x1.5, which aligns outward to (5,2) of size 3x2 and is then
        // clipped to the view.
        const qreal ratio = std::max<qreal>(1, picture.devicePixelRatio());
        Update(QRectF(QPointF(changed.topLeft()) / ratio, QSizeF(changed.size()) / ratio).toAlignedRect() & Rect());
    }
}

void CustomView::TransitionStep()
{
    // With 4 frames, the first three ticks repaint and the fourth ends the fade, drops the old
    // picture and sends TransitionEnded.
    if (++m_frame < m_frames) {
        Update();
        return;
    }
    m_transition.stop();
    m_from = QImage();
    Update();
    if (auto s = State())
        s->Send(ToolkitMessage::TransitionEnded);
}

bool CustomView::StartTimer(int periodMs)
{
    // A period of zero or less is refused. A valid period restarts a running timer.
    if (periodMs <= 0)
        return false;
    m_timer.start(periodMs);
    return true;
}

void CustomView::StopTimer()
{
    m_timer.stop();
}

bool CustomView::Hits(const QPoint& point) const
{
    if (!Rect().contains(point))
        return false;
    auto s = State();
    // Without alpha hit testing, every point in the rectangle hits.
    if (!ReadLocked(s, &CustomState::alpHitTest))
        return true;
    // The picture is in the screen's pixels.
    const QPoint pixel = (QPointF(point) * m_picture.devicePixelRatio()).toPoint();
    if (m_picture.isNull() || !m_picture.rect().contains(pixel))
        return false;
    return qAlpha(m_picture.pixel(pixel)) != 0;
}

void CustomView::Paint(QPainter& painter, const QRect&)
{
    // A disabled control is drawn faded; it takes no mouse.
    const double base = IsEnabled() ? 1.0 : 0.45;
    painter.setOpacity(base);
    if (m_transition.isActive() && !m_from.isNull()) {
        // At frame 1 of 4 on an enabled control, the old picture draws at opacity 0.75 and the new
        // one at 0.25.
        const double t = m_frames > 0 ? double(m_frame) / m_frames : 1.0;
        painter.setOpacity(base * (1.0 - t));
        painter.drawImage(0, 0, m_from);
        painter.setOpacity(base * t);
    }
    painter.drawImage(0, 0, m_picture);
}

void CustomView::Resized()
{
    // Before m_created is set, a resize sends no Paint request.
    if (!m_created)
        return;
    if (auto s = State())
        s->Send(ToolkitMessage::Paint);
}

void CustomView::SetHover(bool hover, const QPoint& point)
{
    // Messages go out only on a change, so repeated moves over the drawing send one MouseEntered.
    if (hover == m_hover)
        return;
    m_hover = hover;
    if (auto s = State())
        s->Send(hover ? ToolkitMessage::MouseEntered : ToolkitMessage::MouseLeft, 0, MouseParam(point.x(), point.y()));
}

void CustomView::Hover(bool over, const QPoint& at)
{
    // Coming over the rectangle is not yet coming over the drawing: the next move tells.
    if (!over)
        SetHover(false, at);
}

bool CustomView::Press(const QPoint& p, Qt::MouseButton button)
{
    // A miss passes the press on to the parent. With the state gone, a hit is still taken.
    if (!Hits(p))
        return false;
    auto s = State();
    if (!s)
        return true;
    // A press without a move before it still counts as coming over the drawing.
    SetHover(true, p);
    if (button == Qt::LeftButton) {
        m_leftDown = true;
        s->Send(ToolkitMessage::LButtonDown, 1, MouseParam(p.x(), p.y()));
    } else if (button == Qt::RightButton) {
        s->Send(ToolkitMessage::RButtonDown, 2, MouseParam(p.x(), p.y()));
    }
    return true;
}

bool CustomView::Release(const QPoint& p, Qt::MouseButton button)
{
    auto s = State();
    if (!s)
        return true;
    const bool hit = Hits(p);
    if (button == Qt::LeftButton) {
        const bool wasDown = m_leftDown;
        m_leftDown = false;
        // A left release is the control's if the press started on it or the release lands on it.
        if (!wasDown && !hit)
            return false;
        s->Send(ToolkitMessage::LButtonUp, 0, MouseParam(p.x(), p.y()));
        // A handler answering 1 to onLButtonUp keeps onClick from firing, and onClick needs both
        // the press and the release on the control.
        if (s->Fire(&ControlState::onLButtonUp) == 1)
            return true;
        if (wasDown && hit)
            s->Fire(&ControlState::onClick);
    } else if (button == Qt::RightButton) {
        if (!hit)
            return false;
        s->Send(ToolkitMessage::RButtonUp, 0, MouseParam(p.x(), p.y()));
        s->Fire(&ControlState::onRButtonUp);
    }
    return true;
}

bool CustomView::Mouse(MouseKind kind, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons)
{
    switch (kind) {
    case MouseKind::Press: return Press(p, button);
    case MouseKind::Release: return Release(p, button);
    case MouseKind::DoubleClick:
        if (!Hits(p))
            return false;
        if (button == Qt::LeftButton) {
            // The second press of a double click is still a press for the control.
            Press(p, button);
            if (auto s = State())
                s->Fire(&ControlState::onDblClick);
        }
        // Any button that hits is taken, but only the left one acts.
        return true;
    case MouseKind::Move: {
        const bool hit = Hits(p);
        SetHover(hit, p);
        // While the left button is held, moves outside the drawing still go to the control, with
        // the button flag set.
        if (!hit && !m_leftDown)
            return false;
        if (auto s = State())
            s->Send(ToolkitMessage::MouseMove, m_leftDown ? 1 : 0, MouseParam(p.x(), p.y()));
        return true;
    }
    }
    return false;
}

const CustomView* CustomViewOf(EngineHandle handle)
{
    // Null when the handle names no control or a control that is not custom.
    auto s = std::dynamic_pointer_cast<CustomState>(FindControl(handle));
    return s ? s->Custom() : nullptr;
}
