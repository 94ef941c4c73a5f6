#include "shell/ShowAndRaiseWindow.h"

#include "platform/system/WindowRoutines.h"
#include "shell/AppGlobals.h"

void ShowAndRaiseWindow()
{
    // The net effect of "shown, then on top, then not on top": raised into the foreground
    // without staying above other windows (and without flipping the flag twice).
    RestoreAndRaiseWindow(MainHwnd, false);
}
