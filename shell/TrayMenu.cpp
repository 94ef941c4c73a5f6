#include "shell/TrayMenu.h"

#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/Player.h"
#include "shell/AppGlobals.h"
#include "shell/Exit.h"
#include "shell/ProgramPictures.h"
#include "shell/ShowAndRaiseWindow.h"

TrayIcon Tray;
PopupMenu TrayMenu;

void SetupTrayIcon()
{
    Tray.Add(MainHwnd, ProgramIconIco(), "LUMO流萤");
    Tray.SetEventHandler(OnTrayEvent);

    TrayMenu.AddItem("LUMO流萤", {}, MenuItemState::Caption);
    TrayMenu.AddItem(" 下一首 ", {}, MenuItemState::Normal, [] {
        StartNextSongThread();
        return 0;
    });
    TrayMenu.AddItem("播放暂停", {}, MenuItemState::Normal, [] {
        TogglePlayPause();
        return 0;
    });
    TrayMenu.AddItem("显示窗口", {}, MenuItemState::Normal, [] {
        ShowAndRaiseWindow();
        return 0;
    });
    TrayMenu.AddItem("退出程序", {}, MenuItemState::Normal, [] {
        ExitProgram();
        return 0;
    });
}

void OnTrayEvent(int code)
{
    // A tray that gives no double-click gives the click's activation instead, which then brings
    // the window back: there a double-click never comes, and only "显示窗口" would.
    const bool activation = code == TrayLeftButtonUp && !Tray.GivesDoubleClick();
    if (code == TrayLeftDoubleClick || activation)
        ShowAndRaiseWindow();
    else if (code == TrayRightButtonUp)
        MainWindow.ShowMenuAt(TrayMenu);
}
