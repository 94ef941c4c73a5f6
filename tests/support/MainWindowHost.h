#pragma once

#include <string>

#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "tests/support/LeaveLikeTheProgram.h"

// The built main window starts workers of its own: a test process that makes it leaves as the
// program does (see LeaveLikeTheProgram.h).
//
// Makes the main host window and binds MainWindow to it as start-up does: caption "LUMO流萤",
// 380 x 250, caption buttons 471 (icon, title, Close, Min, Skn, Report, Setting) unless given.
inline WindowHandle BindTestMainWindow(int captionButtons = 471)
{
    HostWindowOptions options;
    options.title = "LUMO流萤";
    MainHwnd = CreateHostWindow(options);
    WindowAttributes attributes;
    attributes.captionbtn = captionButtons;
    attributes.filltype = 2;
    MainWindow.BindWindow(MainHwnd, attributes);
    return MainHwnd;
}

// The main window as start-up leaves it: bound, built, its events wired, and shown.
inline void ShowTestMainWindow()
{
    BindTestMainWindow();
    BuildMainWindow();
    WireMainWindowEvents();
    MainWindow.Show();
}
