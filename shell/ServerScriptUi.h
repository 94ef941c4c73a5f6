#pragma once

#include <string>

// What the server-script services show on the screen; callable from workers.

// Shows the update box with its text; true when the listener chose "更新版本".
bool AskToUpdate(const std::string& text);

// Opens an absolute http or https URL in the default browser; anything else is dropped.
void OpenInBrowser(const std::string& url);

// Sets the tooltip of the main window's Report caption button (nothing when it has none).
void SetReportTooltip(const std::string& text);

// Shows a notice of the script in the box "公告" and returns when it has closed.
void ShowNoticeBox(const std::string& text);

// The remote shut-down: disables the player's and lists' controls, shows "sorry!!"
// with the text and, once it has closed, exits the program.
void ShutDownByScript(const std::string& text);
