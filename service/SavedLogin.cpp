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

namespace {

// A protected value is longer than what it protects: it is read up to the protected length of
// the longest value the old form kept, so a long session cookie survives a save.
const std::size_t MaxStoredBytes = ProtectedTextLength(MaxSettingValueBytes);

std::string StoredSavedLogin(const char* key)
{
    return ReadSettingUpTo(key, "", MaxStoredBytes);
}

std::string OldFormOf(const char* key, const std::string& stored)
{
    if (IsProtectedText(stored))
        return UnprotectForUser(stored, key).value_or("");
    return stored.substr(0, MaxSettingValueBytes);
}

} // namespace

std::string ReadSavedLogin(const char* key)
{
    return OldFormOf(key, StoredSavedLogin(key));
}

void WriteSavedLogin(const char* key, std::string_view oldForm)
{
    if (oldForm.empty()) {
        WriteSetting(key, "");
        return;
    }
    // Cut as a read of the old form would have cut it, so the protected form reads back whole.
    WriteSetting(key, ProtectForUser(oldForm.substr(0, MaxSettingValueBytes), key).value_or(""));
}

void ProtectSavedLoginOfOldForm()
{
    for (const char* key : {UserDataKey, CookieKey}) {
        const std::string stored = StoredSavedLogin(key);
        if (stored.empty() || IsProtectedText(stored))
            continue;
        // Without a usable key the old form stays: the login it holds is not thrown away.
        if (const auto sealed = ProtectForUser(OldFormOf(key, stored), key))
            ReplaceSettingIf(key, stored, *sealed);
    }
}
