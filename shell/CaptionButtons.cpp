/*
 * Lends the shared button objects to the main window's caption buttons, attaching them for one
 * call and detaching them after.
 */
#include "shell/CaptionButtons.h"

#include "platform/toolkit/host/ToolkitWindow.h"
#include "shell/AppGlobals.h"

SysButton SkinButton;
SysButton CloseButton;
SysButton StatusButton;
SysButton SettingsButton;

bool WithCaptionButton(SysButton& button, int typeBit, const std::function<void(SysButton&)>& fn)
{
    const EngineHandle handle = MainWindow.GetCaptionControl(typeBit);
    // With no such button or a failed attach, fn does not run.
    if (handle == 0 || !button.AttachHandle(handle))
        return false;
    fn(button);
    button.DetachHandle();
    return true;
}
