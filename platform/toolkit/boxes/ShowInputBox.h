#pragma once

#include <string>

// The platform's input box: a prompt, one line of text and 确认 / 取消. True with the entered
// text (GBK) when confirmed, false when cancelled or closed. Any thread: a worker waits
// while the box runs on the UI thread. Without a QApplication it answers false.
bool ShowInputBox(const std::string& prompt, const std::string& title, std::string& text);
