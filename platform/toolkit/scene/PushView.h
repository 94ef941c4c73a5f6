#pragma once

#include "platform/toolkit/scene/ControlView.h"

// A control clicked with the left button as a push button is: down while pressed and the
// mouse over it, clicked when released over it; it lights up under the mouse.
class PushView : public ControlView
{
  public:
    using ControlView::ControlView;

    // Whether it is drawn pressed.
    bool IsDown() const { return m_down; }

    bool Mouse(MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) override;
    void Hover(bool over, const QPoint& at) override;
    void EnabledChanged() override;

  protected:
    // A click: pressed and released over it.
    virtual void Clicked() = 0;

  private:
    void SetDown(bool down);
    bool m_pressed = false;
    bool m_down = false;
};
