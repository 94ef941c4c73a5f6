#pragma once

#include "common/TrayIcon.h"
#include "platform/toolkit/boxes/PopupMenu.h"

// The program's icon in the notification area, owned by the main window.
extern TrayIcon Tray;

// The icon's menu: the program's name as a heading, next song, play/pause, show window, exit.
extern PopupMenu TrayMenu;

// Adds the icon with its tip and handler and fills the menu (once, by BuildMainWindow).
void SetupTrayIcon();

// The icon's events: 515 (double click) brings the main window back, and so does 514 (the click)
// on a tray that gives no double-click; 517 (right button up) pops up the menu; every other code
// is ignored. UI thread.
void OnTrayEvent(int code);
