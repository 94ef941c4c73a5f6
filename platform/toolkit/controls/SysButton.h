#pragma once

#include "platform/toolkit/controls/BaseControl.h"

// The object through which the program operates on a caption button of a host
// window (ToolkitWindow::GetCaptionControl, then AttachHandle ... DetachHandle).
class SysButton : public BaseControl
{
};
