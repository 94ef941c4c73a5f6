/*
 * Shows the picture a custom control last presented and cross-fades to a new one over the
 * control's configured frame count. Mouse input becomes control messages and handler calls; points
 * are filtered by Hits, which can test the picture's alpha. Hover is tracked in the widget and
 * reported only when it changes. A separate timer sends Timer messages, and every callback goes
 * through a weak state, so nothing is sent once the state is gone.
 */
#include "platform/toolkit/CustomWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/toolkit/CustomState.h"

CustomWidget::CustomWidget(QWidget* parent, std::weak_ptr<CustomState> state)
    : QWidget(parent), m_state(std::move(state))
{
    setMouseTracking(true);
    // Qt's hover is off; hover is derived from mouse moves through SetHover.
    setAttribute(Qt::WA_Hover, false);
    m_transition.setTimerType(Qt::PreciseTimer);
    connect(&m_transition, &QTimer::timeout, this, [this] { TransitionStep(); });
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The Timer message carries the control's handle as wParam.
        if (auto s = State())
            s->Send(ToolkitMessage::Timer, s->handle);
    });
}

std::shared_ptr<CustomState> CustomWidget::State() const { return m_state.lock(); }

void CustomWidget::Present(const QImage& picture)
{
    auto s = State();
    int frames = 0;
    int period = 30;
    if (s) {
        std::lock_guard lock(s->mutex);
        frames = s->animationFrames;
        period = s->animationPeriodMs;
    }
    // A transition starts only when frames are configured, a previous picture exists and no
    // transition is running. The very first picture therefore appears at once.
    if (frames > 0 && !m_picture.isNull() && !m_transition.isActive()) {
        m_from = m_picture;
        m_picture = picture;
        m_frames = frames;
        m_frame = 0;
        if (s)
            s->Send(ToolkitMessage::TransitionStarts);
        // The period is at least 1 ms, so a zero or negative setting still ticks.
        m_transition.start(std::max(1, period));
    } else {
        // A drawing during a running transition becomes its new end picture.
        m_picture = picture;
    }
    update();
}

void CustomWidget::TransitionStep()
{
    // With 5 frames, ticks 1 to 4 just repaint, and tick 5 stops the timer and drops the old
    // picture.
    if (++m_frame < m_frames) {
        update();
        return;
    }
    m_transition.stop();
    m_from = QImage();
    update();
    if (auto s = State())
        s->Send(ToolkitMessage::TransitionEnded);
}

bool CustomWidget::StartTimer(int periodMs)
{
    if (periodMs <= 0)
        return false;
    m_timer.start(periodMs);
    return true;
}

void CustomWidget::StopTimer() { m_timer.stop(); }

bool CustomWidget::Hits(const QPoint& point) const
{
    if (!rect().contains(point))
        return false;
    auto s = State();
    bool alpha = false;
    if (s) {
        std::lock_guard lock(s->mutex);
        alpha = s->alpHitTest;
    }
    if (!alpha)
        return true;
    // With alpha testing, a point outside the picture misses even though it is inside the widget.
    if (m_picture.isNull() || !m_picture.rect().contains(point))
        return false;
    return qAlpha(m_picture.pixel(point)) != 0;
}

void CustomWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A disabled control is drawn faded; it takes no mouse.
    const double base = isEnabled() ? 1.0 : 0.45;
    painter.setOpacity(base);
    if (m_transition.isActive() && !m_from.isNull()) {
        // Both images are drawn with opacities that add up to the base. At frame 2 of 5 the old
        // picture is drawn at 0.6 × base and the new one at 0.4 × base.
        const double t = m_frames > 0 ? double(m_frame) / m_frames : 1.0;
        painter.setOpacity(base * (1.0 - t));
        painter.drawImage(0, 0, m_from);
        painter.setOpacity(base * t);
    }
    painter.drawImage(0, 0, m_picture);
}

void CustomWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of enabled state repaints so the faded look follows it.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void CustomWidget::resizeEvent(QResizeEvent*)
{
    // A resize asks the control to paint again at its new size.
    if (auto s = State())
        s->Send(ToolkitMessage::Paint);
}

void CustomWidget::SetHover(bool hover, const QPoint& point)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    if (auto s = State())
        s->Send(hover ? ToolkitMessage::MouseEntered : ToolkitMessage::MouseLeft, 0,
                MouseParam(point.x(), point.y()));
}

void CustomWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // An ignored event goes on to the parent widget, so transparent parts pass clicks through.
    if (!Hits(p)) {
        event->ignore();
        return;
    }
    auto s = State();
    if (!s)
        return;
    SetHover(true, p);
    if (event->button() == Qt::LeftButton) {
        m_leftDown = true;
        s->Send(ToolkitMessage::LButtonDown, 1, MouseParam(p.x(), p.y()));
    } else if (event->button() == Qt::RightButton) {
        s->Send(ToolkitMessage::RButtonDown, 2, MouseParam(p.x(), p.y()));
    }
}

void CustomWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    auto s = State();
    if (!s)
        return;
    const bool hit = Hits(p);
    if (event->button() == Qt::LeftButton) {
        const bool wasDown = m_leftDown;
        m_leftDown = false;
        // A release is ignored only when the press was not here and the point misses, so a drag
        // that started here always gets its LButtonUp.
        if (!wasDown && !hit) {
            event->ignore();
            return;
        }
        s->Send(ToolkitMessage::LButtonUp, 0, MouseParam(p.x(), p.y()));
        // An onLButtonUp result of 1 suppresses the click.
        if (s->Fire(&ControlState::onLButtonUp) == 1)
            return;
        // A click needs both a press here and a release over the control.
        if (wasDown && hit)
            s->Fire(&ControlState::onClick);
    } else if (event->button() == Qt::RightButton) {
        if (!hit) {
            event->ignore();
            return;
        }
        s->Send(ToolkitMessage::RButtonUp, 0, MouseParam(p.x(), p.y()));
        s->Fire(&ControlState::onRButtonUp);
    }
}

void CustomWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!Hits(p)) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The second press of a double click is still a press for the control.
        mousePressEvent(event);
        if (auto s = State())
            s->Fire(&ControlState::onDblClick);
    }
}

void CustomWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool hit = Hits(p);
    SetHover(hit, p);
    // While the left button is held, moves keep arriving even outside the control, so drags can be
    // followed.
    if (!hit && !m_leftDown) {
        event->ignore();
        return;
    }
    if (auto s = State())
        s->Send(ToolkitMessage::MouseMove, m_leftDown ? 1 : 0, MouseParam(p.x(), p.y()));
}

void CustomWidget::leaveEvent(QEvent*) { SetHover(false, mapFromGlobal(QCursor::pos())); }
