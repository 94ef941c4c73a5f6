#pragma once

#include "platform/toolkit/boxes/PopupMenu.h"

// The menu of the Setting caption button: bullet comments, close to tray, download sound and
// desktop lyrics, each item shown only while its setting holds a value the program writes.
extern PopupMenu SettingsMenu;

// Builds the menu from the settings and binds the Setting caption button (once, UI thread).
void BuildSettingsMenu();
// Pops the menu up at the cursor as the Setting button's menu.
void ShowSettingsMenu();

// The four items. Each flips its setting and the text of its own item.
void ToggleBulletComments();
void ToggleCloseToTray();
void ToggleDownloadSound();
void ToggleLyrics();
