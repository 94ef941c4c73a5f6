#pragma once

#include <string>

// Registration of an account by phone number, SMS code and password, in the window
// "账号注册" that the login box's link "注册账号" opens. The code request's cookies
// (RegisterCookie) tie it to the registration request. Registering does not log in.

// The click on "注册账号" (UI thread): opens the window and stays in its loop until it is
// closed; the main window stays usable meanwhile. A second click raises the open window.
void ShowRegisterWindow();

// What the listener had typed when a button of the window was clicked, and the opening of the
// window it was typed into (RegisterWindowOpening).
struct RegistrationForm
{
    unsigned opening = 0;
    std::string phone;
    std::string code;
    std::string password;
};

// The form of the open registration window as it stands (UI thread).
RegistrationForm CurrentRegistrationForm();

// "发送验证码", on a worker: checks the phone, asks for the code, counts the button down.
void SendVerificationCode(const RegistrationForm& form);

// The ten-second countdown of "发送验证码" after a code was sent, on the code's worker, for
// the window of that opening (RegisterWindowOpening); it ends early when that window is gone.
void CountDownSendButton(unsigned opening);

// "提交注册", on a worker: checks phone and password and sends the registration.
void SubmitRegistration(const RegistrationForm& form);
