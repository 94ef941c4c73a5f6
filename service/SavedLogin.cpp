#include "service/SavedLogin.h"

#include <vector>

#include "common/TextUtils.h"
#include "platform/system/UserDataProtection.h"
#include "service/LoginScramble.h"
#include "shell/Settings.h"

const char* const AutoLoginKey = "自动登陆";
const char* const UserDataKey = "userdata";
const char* const CookieKey = "cookie";

std::string OldFormUserData(const SavedAccount& saved)
{
    return ScrambleLoginText(ScrambleLoginText(saved.account, LoginKeyText) + "," +
                                 ScrambleLoginText(saved.password, LoginKeyText),
                             LoginKeyText);
}

std::optional<SavedAccount> AccountOfOldForm(std::string_view oldForm)
{
    const std::vector<std::string> pieces = SplitText(UnscrambleLoginText(oldForm, LoginKeyText), ",", 2);
    if (pieces.size() < 2)
        return std::nullopt;
    return SavedAccount{UnscrambleLoginText(pieces[0], LoginKeyText), UnscrambleLoginText(pieces[1], LoginKeyText)};
}

std::string ReadSavedLogin(const char* key)
{
    const std::string stored = ReadSetting(key, "");
    if (!IsProtectedText(stored))
        return stored;
    return UnprotectForUser(stored, key).value_or("");
}

void WriteSavedLogin(const char* key, std::string_view oldForm)
{
    if (oldForm.empty()) {
        WriteSetting(key, "");
        return;
    }
    WriteSetting(key, ProtectForUser(oldForm, key).value_or(""));
}
