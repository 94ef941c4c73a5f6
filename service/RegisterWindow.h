#pragma once

#include <functional>

#include "platform/system/WindowHandles.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/ThunderButton.h"
#include "platform/toolkit/host/ToolkitWindow.h"

// The registration window "账号注册" and its controls. Each opening builds them anew; the
// objects live while the program runs.

extern ToolkitWindow RegisterWindow;
extern Label RegisterLabels[3]; // "手机号:", "验证码:", "密  码:"
extern Edit PhoneEdit;
extern Edit CodeEdit;
extern Edit PasswordEdit;
extern ThunderButton SendCodeButton;
extern ThunderButton SubmitRegisterButton;

// Builds the window beside the main window with its controls in their first states, binds the
// two buttons' clicks to the given handlers and shows it (UI thread). Gives its handle.
WindowHandle BuildRegisterWindow(const std::function<void()>& onSendCode, const std::function<void()>& onSubmit);

// Whether the registration window is open.
bool RegisterWindowOpen();

// The number of the latest opening; a worker keeps the one it started under.
unsigned RegisterWindowOpening();

// Runs the change of the window's controls on the UI thread when the window of that opening is
// still open, and drops it otherwise (closed, or opened anew since). Gives whether it ran.
bool UpdateRegisterWindow(unsigned opening, const std::function<void()>& change);
