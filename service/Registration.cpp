#include "service/Registration.h"

#include <string>

#include "common/DelayPumping.h"
#include "common/JsonReader.h"
#include "common/ModalLoop.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "platform/system/WindowRoutines.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "service/RegisterWindow.h"

namespace {

constexpr int DefaultBoxWidth = 320;

void ShowRegisterBox(const char* title, const std::string& text, int width)
{
    ShowToolkitMessageBox(RegisterWindow.Handle(), text, 0, title, MessageBoxIcon::Information, {{0, "确认"}}, width);
}

void EnableButton(unsigned opening, ThunderButton& button)
{
    UpdateRegisterWindow(opening, [&button] { button.Disable(false); });
}

bool IsPhoneLength(const std::string& phone)
{
    return AnsiTextLength(phone) == 11;
}

// A click that sends a request disables its button at once, so that a second click cannot start
// a second request; the worker enables it again where the request tells nothing. A form that
// fails the checks sends nothing and leaves the button enabled while its box shows. The form is
// taken here, on the UI thread: a worker that starts late must not take a newer window for its own.
void OnSendCodeClick()
{
    const RegistrationForm form = CurrentRegistrationForm();
    if (IsPhoneLength(form.phone))
        SendCodeButton.Disable(true);
    StartThread([form] { SendVerificationCode(form); });
}

void OnSubmitClick()
{
    const RegistrationForm form = CurrentRegistrationForm();
    if (IsPhoneLength(form.phone) && !form.password.empty())
        SubmitRegisterButton.Disable(true);
    StartThread([form] { SubmitRegistration(form); });
}

} // namespace

void ShowRegisterWindow()
{
    if (RegisterWindowOpen()) {
        SetWindowTopmost(RegisterWindow.Handle(), true);
        return;
    }
    RunModalLoop(BuildRegisterWindow(OnSendCodeClick, OnSubmitClick));
}

RegistrationForm CurrentRegistrationForm()
{
    return {RegisterWindowOpening(), PhoneEdit.Text(), CodeEdit.Text(), PasswordEdit.Text()};
}

void SendVerificationCode(const RegistrationForm& form)
{
    const unsigned opening = form.opening;
    const std::string& phone = form.phone;
    if (phone.empty()) {
        ShowRegisterBox("错误", "请输入手机号码", 220);
        return;
    }
    if (!IsPhoneLength(phone)) {
        ShowRegisterBox("错误", "请输入正确的手机号", 240);
        return;
    }
    JsonReader reply;
    const bool parsed = reply.Parse(RequestVerificationCode(phone));
    const ApiState state = parsed ? StateAsNumber(reply) : ApiState::Neither;
    if (state == ApiState::Accepted) {
        ShowRegisterBox("提示", "发送成功", 180);
        EnableButton(opening, SubmitRegisterButton);
        CountDownSendButton(opening);
        return;
    }
    if (state == ApiState::Refused)
        ShowRegisterBox("错误", ServiceErrorMessage(reply), DefaultBoxWidth);
    // A failed request or an answer that says nothing may be tried again.
    EnableButton(opening, SendCodeButton);
}

void CountDownSendButton(unsigned opening)
{
    for (int i = 1; i <= 10; ++i) {
        DelayPumping(1000);
        const std::string text = std::to_string(10 - i) + "秒";
        if (!UpdateRegisterWindow(opening, [&text] { SendCodeButton.Text(text); }))
            return;
    }
    UpdateRegisterWindow(opening, [] {
        SendCodeButton.Text("发送验证码");
        SendCodeButton.Disable(false);
    });
}

void SubmitRegistration(const RegistrationForm& form)
{
    const unsigned opening = form.opening;
    const std::string& phone = form.phone;
    // An empty phone gets this message too; the code is not checked and may go out empty.
    if (!IsPhoneLength(phone)) {
        ShowRegisterBox("错误", "请输入正确的手机号", 240);
        return;
    }
    if (form.password.empty()) {
        ShowRegisterBox("错误", "请输入密码", 240);
        return;
    }
    JsonReader reply;
    const bool parsed = reply.Parse(RequestRegistration(form.code, phone, form.password));
    const ApiState state = parsed ? StateAsNumber(reply) : ApiState::Neither;
    if (state == ApiState::Accepted) {
        ShowRegisterBox("提示", "注册成功", 180);
        UpdateRegisterWindow(opening, [] {
            for (Edit* edit : {&PhoneEdit, &CodeEdit, &PasswordEdit})
                edit->Text("");
            // Not left to the click: a second code reply during a slow registration enabled it again.
            SubmitRegisterButton.Disable(true);
        });
        return;
    }
    // After a refusal a new code is needed before "提交注册" works again.
    if (state == ApiState::Refused) {
        ShowRegisterBox("错误", ServiceErrorMessage(reply), DefaultBoxWidth);
        UpdateRegisterWindow(opening, [] { SubmitRegisterButton.Disable(true); });
        return;
    }
    EnableButton(opening, SubmitRegisterButton);
}
