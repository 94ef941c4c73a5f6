#pragma once

#include "platform/toolkit/controls/BaseControl.h"
#include "tests/support/ControlOnHost.h"

// Clicks a toolkit button as the mouse would, on its host window: its click handler runs, and
// returns only when that handler has (a handler that waits pumps events meanwhile).
inline void ClickButton(BaseControl& control)
{
    ClickControl(control);
}
