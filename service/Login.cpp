#include "service/Login.h"

#include <string>

#include "common/Cookies.h"
#include "common/JsonReader.h"
#include "common/UiThread.h"
#include "common/WhenDone.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "service/AccountCookies.h"
#include "service/AccountState.h"
#include "service/Likes.h"
#include "service/ListPageControls.h"
#include "service/ListPageViews.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "service/SavedLogin.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

namespace {

void ShowLoginBox(const std::string& text)
{
    ShowToolkitMessageBox(MainHwnd.load(), text, 0, "提示", MessageBoxIcon::Information, {{0, "确认"}}, 200);
}

// What a login reply says; an unreadable one says neither.
struct LoginAnswer
{
    ApiState state = ApiState::Neither;
    std::string message;
};

// Read where the request ran: a large reply must not be parsed on the UI thread.
LoginAnswer ReadLoginReply(const std::string& reply)
{
    JsonReader reader;
    if (!reader.Parse(reply))
        return {};
    return {StateAsText(reader), ServiceMessage(reader)};
}

// Whether the service accepted the login; a refusal shows its message, an unreadable reply nothing.
bool LoginAccepted(const LoginAnswer& answer)
{
    if (answer.state == ApiState::Refused)
        ShowLoginBox(answer.message);
    return answer.state == ApiState::Accepted;
}

// The likes tab shows what the account state calls for. On another tab the account's controls
// stay hidden: a login that ends meanwhile (the automatic one at start, a slow manual one)
// must not lay the likes over the list that is shown.
void ShowAccountState()
{
    RunOnUiThreadAndWait([] {
        if (LikesTab.Disable()) {
            ShowLikesView();
            return;
        }
        for (BaseControl* control : {static_cast<BaseControl*>(&LoginPanel), static_cast<BaseControl*>(&AccountPanel),
                                     static_cast<BaseControl*>(&LikesList)})
            control->Visible(false);
    });
}

void EnterLoggedIn()
{
    LoggedIn = 1;
    ShowAccountState();
    ReloadLikes();
}

void SaveLogin(const SavedAccount& typed)
{
    EnsureSettingsFolder();
    WriteSetting(AutoLoginKey, "1");
    WriteSavedLogin(UserDataKey, OldFormUserData(typed));
    WriteSavedLogin(CookieKey, ReadCookieText(LoginCookie));
}

// The user-information request with the saved cookie: whether it was accepted, refused or neither.
ApiState CheckSavedCookie()
{
    JsonReader info;
    if (!info.Parse(RequestUserInfo()))
        return ApiState::Neither;
    return StateAsText(info);
}

} // namespace

void Login()
{
    // Neither text is trimmed: a password of blanks is a password.
    const SavedAccount typed{LoginEdits[1].Text(), LoginEdits[2].Text()};
    if (typed.account.empty()) {
        ShowLoginBox("请输入账号");
        return;
    }
    if (typed.password.empty()) {
        ShowLoginBox("请输入密码");
        return;
    }
    LoginButton.Disable(true);
    // The handler returns at once and the answer is taken when it comes, whatever window's loop
    // runs then (the registration window opened meanwhile must not hold the login back).
    WhenWorkerDone<LoginAnswer>([typed] { return ReadLoginReply(RequestLogin(typed.account, typed.password)); },
                                [typed](LoginAnswer answer) {
                                    if (LoginAccepted(answer)) {
                                        if (AutoLoginCheck.Checked())
                                            SaveLogin(typed);
                                        EnterLoggedIn();
                                    }
                                    LoginButton.Disable(false);
                                });
}

void AutoLogin()
{
    if (ReadSetting(AutoLoginKey, "0") != "1")
        return;
    // A session accepted at every start would leave the reversible old form in the file for good.
    ProtectSavedLoginOfOldForm();
    StoreCookieText(LoginCookie, ReadSavedLogin(CookieKey));
    if (!ReadCookieText(LoginCookie).empty()) {
        const ApiState cookieState = CheckSavedCookie();
        if (cookieState == ApiState::Accepted) {
            EnterLoggedIn();
            return;
        }
        // An unreadable reply says nothing about the cookie: the saved account is not tried.
        if (cookieState != ApiState::Refused)
            return;
    }
    const std::string userData = ReadSavedLogin(UserDataKey);
    if (userData.empty())
        return;
    const auto saved = AccountOfOldForm(userData);
    if (!saved)
        return;
    const std::string reply = RequestLogin(saved->account, saved->password);
    // The cookies of this reply, whatever it says, are the session the next start tries.
    WriteSavedLogin(CookieKey, ReadCookieText(LoginCookie));
    if (LoginAccepted(ReadLoginReply(reply)))
        EnterLoggedIn();
}

void Logout()
{
    LoggedIn = 0;
    // The session would otherwise still go out with later requests.
    StoreCookieText(LoginCookie, "");
    ShowAccountState();
    WriteSetting(AutoLoginKey, "0");
    WriteSetting(UserDataKey, "");
    WriteSetting(CookieKey, "");
}
