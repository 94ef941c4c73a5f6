#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Per-user data protection, the stand-in for the platform's own: AES-256-GCM under a random
// 32-byte key in $XDG_DATA_HOME/lumo-keys/key (folder 0700, file 0600), made on the first
// protection. A key, or a key folder, that is not the user's alone (another owner, open to
// group or others, a link) counts as no key: it may be one that someone else planted or reads.
// A protected value is a text: ProtectedTextPrefix, then the base64 of the nonce,
// the ciphertext and the tag. The purpose is authenticated with it, so a value protected for
// one purpose does not open for another. Thread-safe; any thread.

// The prefix of every protected text. "{" can begin neither hexadecimal digits nor a cookie
// pair (a cookie name is a token), so no value of an older, unprotected form starts with it.
extern const char* const ProtectedTextPrefix;

// Whether the text has the protected form's prefix.
bool IsProtectedText(std::string_view text);

// The bytes protected for the current user as a text; nullopt when no key could be read or made.
std::optional<std::string> ProtectForUser(std::string_view plain, std::string_view purpose);

// The bytes of a protected text; nullopt when the text is not in the protected form, is
// damaged, was made for another purpose or under another key, or the key file is missing.
std::optional<std::string> UnprotectForUser(std::string_view text, std::string_view purpose);

// The length of the protected text of a value of plainBytes bytes.
std::size_t ProtectedTextLength(std::size_t plainBytes);

// Where the key lives; empty when the user has no home folder.
std::filesystem::path UserKeyFilePath();
