#pragma once

// Skn caption button: the next of the five built-in backgrounds, kept in "背景".
void CycleBackground();

// Close caption button: "最小化" "1" hides the main window, "0" exits, anything else does nothing.
// Always 1: the button's own closing never runs.
int OnCloseButton();

// Puts the main window away into the tray; without a notification area it is minimised
// instead, so it can always be found again.
void HideMainWindow();

// Binds the main window's close event and its controls' events to their handlers. Called once
// by start-up, after BuildMainWindow (UI thread).
void WireMainWindowEvents();
