#pragma once

#include <functional>

#include "platform/toolkit/controls/SysButton.h"

// The objects through which the shell operates on the main window's caption buttons.
extern SysButton SkinButton;     // Skn: steps through the backgrounds
extern SysButton CloseButton;    // Close: hides into the tray or exits
extern SysButton StatusButton;   // Report: its tip shows the program and the server status
extern SysButton SettingsButton; // Setting: opens the settings menu

// Attaches the object to the main window's caption button of that type bit, runs fn on it and
// lets go again. False (fn not run) when the window has no such button.
bool WithCaptionButton(SysButton& button, int typeBit, const std::function<void(SysButton&)>& fn);
