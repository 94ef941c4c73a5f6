/*
 * Pressing the left button marks the view pressed and draws it down; a move with the button held
 * keeps it down only while the point is inside, and a left release while down and inside raises
 * Clicked.
 */
#include "platform/toolkit/scene/PushView.h"

// Redraws only on a real change, so repeated moves inside the rect cost no repaint.
void PushView::SetDown(bool down)
{
    if (down == m_down)
        return;
    m_down = down;
    Update();
}

bool PushView::Mouse(MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    switch (kind) {
    case MouseKind::Press:
    case MouseKind::DoubleClick:
        if (button != Qt::LeftButton)
            return false;
        m_pressed = true;
        SetDown(true);
        return true;
    case MouseKind::Move:
        if (!(held & Qt::LeftButton) || !m_pressed)
            return false;
        SetDown(Rect().contains(at));
        return true;
    case MouseKind::Release: {
        if (button != Qt::LeftButton)
            return false;
        m_pressed = false;
        if (!m_down)
            return false;
        SetDown(false);
        if (!Rect().contains(at))
            return false;
        Clicked();
        return true;
    }
    }
    return false;
}

void PushView::Hover(bool, const QPoint&)
{
    Update();
}

void PushView::EnabledChanged()
{
    // A control disabled while pressed is no longer pressed.
    if (!IsEnabled()) {
        m_pressed = false;
        m_down = false;
    }
    Update();
}
