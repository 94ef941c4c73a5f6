#pragma once

#include "platform/toolkit/model/ControlState.h"

// A caption button of a host window: a control the program reaches through
// ToolkitWindow::GetCaptionControl and a SysButton object. Its click runs the
// bound handler; unless that consumes it, the button's own action follows.
class CaptionButtonState : public ControlState
{
  public:
    explicit CaptionButtonState(int bit) : typeBit(bit) {}
    const int typeBit;

    ControlView* BuildView(ControlView& parentView) override;
};
