#pragma once

#include <string>

#include "platform/toolkit/controls/SysButton.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "shell/AppGlobals.h"

// The tip of the main window's Report caption button, where the server status shows (GBK).
inline std::string ReportTip()
{
    SysButton button;
    if (!button.AttachHandle(MainWindow.GetCaptionControl(CaptionButton::Report)))
        return "(no button)";
    const std::string tip = button.Tips();
    button.DetachHandle();
    return tip;
}
