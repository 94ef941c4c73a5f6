#pragma once

#include <optional>
#include <string>
#include <string_view>

// The saved login data in the settings file: "自动登陆", "userdata" (the account and
// password) and "cookie" (the session). The two secrets are written in the protected form:
// their old-form text protected for the user. A value of the old form (scrambled "userdata",
// plain "cookie") is still read, and rewritten in the protected form once it has been read.

// The settings keys.
extern const char* const AutoLoginKey;
extern const char* const UserDataKey;
extern const char* const CookieKey;

// An account and its password.
struct SavedAccount
{
    std::string account;
    std::string password;
};

// The old form of "userdata": the scramble of the account's scramble, "," and the password's.
std::string OldFormUserData(const SavedAccount& saved);

// The account and password of an old-form "userdata"; nothing when its outer tag differs or
// it holds fewer than two pieces. An inner piece whose tag differs becomes "".
std::optional<SavedAccount> AccountOfOldForm(std::string_view oldForm);

// The old-form text of a setting: a protected value opened ("" when it does not open: damaged,
// another key, the key file gone), any other value as it stands.
std::string ReadSavedLogin(const char* key);

// Writes the old-form text in the protected form; "" stays "". When it cannot be protected
// (no key can be made), "" is written: a secret never goes into the file in the clear.
void WriteSavedLogin(const char* key, std::string_view oldForm);

// Rewrites "userdata" and "cookie" that still hold the old form in the protected form, the
// values unchanged; a value written meanwhile is left alone, and so are both when no key can
// be read or made. The automatic login calls it once it has read the saved login.
void ProtectSavedLoginOfOldForm();
