/*
 * Builds the registration window and its controls, and keeps workers from changing a window other
 * than the one they started under. Each build raises an opening counter on the UI thread. A worker
 * keeps the number it saw. UpdateRegisterWindow runs the worker's change on the UI thread only
 * while that number is still the latest and the window still exists. The controls are global
 * objects that every opening creates again on a new host window.
 */
#include "service/RegisterWindow.h"

#include <atomic>

#include "common/UiThread.h"
#include "platform/system/WindowRoutines.h"
#include "platform/toolkit/host/HostWindow.h"
#include "shell/AppGlobals.h"
#include "shell/ProgramPictures.h"

ToolkitWindow RegisterWindow;
Label RegisterLabels[3];
Edit PhoneEdit;
Edit CodeEdit;
Edit PasswordEdit;
ThunderButton SendCodeButton;
ThunderButton SubmitRegisterButton;

namespace {

// Counts builds: the first opening is 1, so a worker's number matches only the window built under
// it.
std::atomic<unsigned> g_windowOpenings{0};

WindowHandle MakeHostWindow()
{
    HostWindowOptions options;
    options.title = "账号注册";
    // Placed 90 pixels right of and 120 pixels below the main window's top-left corner.
    options.x = MainWindow.Left() + 90;
    options.y = MainWindow.Top() + 120;
    options.width = 200;
    options.height = 170;
    options.toolWindow = true;
    options.topmost = true;
    return CreateHostWindow(options);
}

} // namespace

WindowHandle BuildRegisterWindow(const std::function<void()>& onSendCode, const std::function<void()>& onSubmit)
{
    // Raised before anything is built, so every worker holding an earlier number fails the test in
    // UpdateRegisterWindow from here on.
    ++g_windowOpenings;
    const WindowHandle window = MakeHostWindow();
    WindowAttributes attributes;
    attributes.background = BackgroundImage.Get();
    attributes.captionbtn = CaptionButton::Icon | CaptionButton::Title | CaptionButton::Close;
    RegisterWindow.BindWindow(window, attributes);
    RegisterWindow.SetIcon(ProgramIconPicture());
    SetWindowTopmost(window, true);

    RegisterLabels[0].Create(RegisterWindow, 10, 35, 50, 20, "手机号:");
    EditStyle phone;
    phone.LimitLen = 11;
    phone.InputType = EditInputType::Digits;
    // At most 11 digits, the length the send and submit handlers require of a phone number.
    PhoneEdit.Create(RegisterWindow, 60, 35, 125, 20, {}, phone);
    RegisterLabels[1].Create(RegisterWindow, 10, 60, 50, 20, "验证码:");
    EditStyle code;
    code.LimitLen = 6;
    CodeEdit.Create(RegisterWindow, 60, 60, 50, 20, {}, code);
    SendCodeButton.Create(RegisterWindow, 115, 60, 70, 23, "发送验证码");
    SendCodeButton.BindClick(Continuing(onSendCode));
    RegisterLabels[2].Create(RegisterWindow, 10, 85, 50, 20, "密  码:");
    EditStyle password;
    password.InputType = EditInputType::Password;
    PasswordEdit.Create(RegisterWindow, 60, 85, 125, 20, {}, password);
    SubmitRegisterButton.Create(RegisterWindow, 10, 120, 180, 30, "提交注册");
    SubmitRegisterButton.BindClick(Continuing(onSubmit));
    // Stays off until a code has been sent: only a successful code reply enables it.
    SubmitRegisterButton.Disable(true);

    RegisterWindow.Show(WindowEffect::FadeRise);
    return window;
}

bool RegisterWindowOpen()
{
    return IsWindow(RegisterWindow.Handle());
}

unsigned RegisterWindowOpening()
{
    return g_windowOpenings.load();
}

bool UpdateRegisterWindow(unsigned openingOfWorker, const std::function<void()>& change)
{
    bool ran = false;
    // On the UI thread, where openings happen, so no new window can come between test and change.
    RunOnUiThreadAndWait([&] {
        // Both tests are needed: a worker from opening 2 is dropped when the window was closed,
        // and also when opening 3 is now open, so it returns false.
        if (openingOfWorker != g_windowOpenings.load() || !RegisterWindowOpen())
            return;
        change();
        ran = true;
    });
    // Reading ran here is sound: the wait returns only after the lambda has finished.
    return ran;
}
