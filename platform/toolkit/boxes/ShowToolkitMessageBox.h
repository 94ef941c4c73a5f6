#pragma once

#include <string>
#include <vector>

#include "platform/system/WindowHandles.h"

// Icons of the message box.
namespace MessageBoxIcon {
constexpr int None = 0;
constexpr int Error = 0x10;
constexpr int Question = 0x20;
constexpr int Warning = 0x30;
constexpr int Information = 0x40;
} // namespace MessageBoxIcon

// Button codes, each with its own caption: 0 "确认", 1 "取消", 2 "放弃", 3 "重试",
// 4 "忽略", 5 "是(&Y)", 6 "否(&N)".
namespace MessageBoxResult {
constexpr int Ok = 0;
constexpr int Cancel = 1;
constexpr int Abort = 2;
constexpr int Retry = 3;
constexpr int Ignore = 4;
constexpr int Yes = 5;
constexpr int No = 6;
} // namespace MessageBoxResult

// A button of a box with own captions: the code it returns and its caption (GBK).
struct MessageBoxButton
{
    int code = 0;
    std::string caption{};
};

// Shows a modal message box and returns the code of the clicked button. Button
// sets: 0 确认; 1 确认 取消; 2 放弃 重试 忽略; 3 是 否 取消; 4 是 否; 5 重试 取消.
// Given buttons replace the set's, left to right. Closing the box (Esc, its close
// button) answers 取消 (1) when the box has it, else the only button's code, else -1.
// Texts are GBK and shown as plain text. The owner may be 0. Any thread: a worker
// waits while the box runs on the UI thread; on the UI thread it runs a nested
// loop. Without a QApplication it returns -1. Once the boxes are dismissed for good
// (DismissBoxesForGood, the exit) the box closes at once, and one asked for later never shows;
// either answers as closed.
int ShowToolkitMessageBox(WindowHandle owner, const std::string& text, int buttonSet = 0, const std::string& title = {},
                          int icon = MessageBoxIcon::None, const std::vector<MessageBoxButton>& buttons = {},
                          int width = 320);
