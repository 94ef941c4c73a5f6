#include "platform/system/UserDataProtection.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "tests/support/FifoInPlace.h"

namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777u) : 0u;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(UserDataProtection, RoundTripWithAKeyMadeOnFirstNeed)
{
    const fs::path key = UserKeyFilePath();
    fs::remove_all(key.parent_path());
    // Reading makes no key: there is nothing it could open.
    EXPECT_FALSE(UnprotectForUser(std::string(ProtectedTextPrefix) + "AAAA", "cookie"));
    EXPECT_FALSE(fs::exists(key));

    const std::string secret = "PHPSESSID=sess-1; lumo_token=t1";
    const auto sealed = ProtectForUser(secret, "cookie");
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(IsProtectedText(*sealed));
    EXPECT_EQ(sealed->find("sess-1"), std::string::npos);
    EXPECT_EQ(Mode(key.parent_path()), 0700u);
    EXPECT_EQ(Mode(key), 0600u);
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_EQ(UnprotectForUser(*sealed, "cookie"), secret);
    // A fresh nonce each time, and the key is kept.
    const std::string firstKey = FileBytes(key);
    EXPECT_NE(ProtectForUser(secret, "cookie"), sealed);
    EXPECT_EQ(FileBytes(key), firstKey);
}

TEST(UserDataProtection, DamagedTextsOtherPurposesAndKeysOpenToNothing)
{
    const std::string sealed = ProtectForUser("13800000001", "userdata").value_or("");
    ASSERT_FALSE(sealed.empty());
    std::string flipped = sealed;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::string prefix = ProtectedTextPrefix;
    struct Case
    {
        const char* name;
        std::string text;
        const char* purpose;
    };
    const Case cases[] = {
        {"another purpose", sealed, "cookie"},
        {"a changed character", flipped, "userdata"},
        {"cut short", sealed.substr(0, sealed.size() - 4), "userdata"},
        {"only the prefix", prefix, "userdata"},
        {"not base64", prefix + "!!!!", "userdata"},
        {"too short for nonce and tag", prefix + "AAAA", "userdata"},
        {"no prefix", sealed.substr(prefix.size()), "userdata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(UnprotectForUser(c.text, c.purpose));
    }

    // Another key (the file replaced), a damaged key and a missing key.
    const fs::path key = UserKeyFilePath();
    std::ofstream(key, std::ios::binary | std::ios::trunc) << std::string(32, 'k');
    EXPECT_FALSE(UnprotectForUser(sealed, "userdata"));
    std::ofstream(key, std::ios::binary | std::ios::trunc) << "short";
    EXPECT_FALSE(UnprotectForUser(sealed, "userdata"));
    // A damaged key is not silently replaced, so nothing new is protected under it either.
    EXPECT_FALSE(ProtectForUser("x", "userdata"));
    EXPECT_EQ(FileBytes(key), "short");
    fs::remove(key);
    EXPECT_FALSE(UnprotectForUser(sealed, "userdata"));
}

// A key of another length than 32 bytes is refused, a longer one too (its first 32 bytes are the
// real key): it is a damaged key, and nothing is protected under it.
TEST(UserDataProtection, AKeyOfAnotherLengthIsRefused)
{
    const std::string sealed = ProtectForUser("PHPSESSID=s", "cookie").value_or("");
    ASSERT_FALSE(sealed.empty());
    const fs::path key = UserKeyFilePath();
    const std::string good = FileBytes(key);
    ASSERT_EQ(good.size(), 32u);
    for (const std::string& other : {good + "x", good + good, good.substr(0, 31)}) {
        SCOPED_TRACE(other.size());
        std::ofstream(key, std::ios::binary | std::ios::trunc) << other;
        EXPECT_FALSE(UnprotectForUser(sealed, "cookie"));
        EXPECT_FALSE(ProtectForUser("x", "cookie"));
    }
    std::ofstream(key, std::ios::binary | std::ios::trunc) << good;
    EXPECT_EQ(UnprotectForUser(sealed, "cookie"), "PHPSESSID=s");
}

// A key or key folder that is not the user's alone may be one another user planted or reads:
// it counts as no key (nothing opens, nothing new is sealed, it is not replaced), and a FIFO in
// the key's place is refused without waiting. Ownership is tested by its check: root may use
// anything, so another user is a file chown'ed to another uid.
TEST(UserDataProtection, AKeyNotTheUsersAloneCountsAsNone)
{
    const std::string sealed = ProtectForUser("PHPSESSID=s", "cookie").value_or("");
    ASSERT_FALSE(sealed.empty());
    const fs::path key = UserKeyFilePath();
    const fs::path folder = key.parent_path();
    const fs::path moved = folder.string() + "-elsewhere";
    constexpr uid_t otherUser = 4242;
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"key of another user", [&] { ASSERT_EQ(::chown(key.c_str(), otherUser, -1), 0); },
         [&] { ASSERT_EQ(::chown(key.c_str(), ::geteuid(), -1), 0); }},
        {"key readable by the group", [&] { fs::permissions(key, fs::perms(0640)); },
         [&] { fs::permissions(key, fs::perms(0600)); }},
        {"key readable by others", [&] { fs::permissions(key, fs::perms(0604)); },
         [&] { fs::permissions(key, fs::perms(0600)); }},
        {"folder of another user", [&] { ASSERT_EQ(::chown(folder.c_str(), otherUser, -1), 0); },
         [&] { ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), -1), 0); }},
        {"folder open to the group", [&] { fs::permissions(folder, fs::perms(0750)); },
         [&] { fs::permissions(folder, fs::perms(0700)); }},
        {"folder open to others", [&] { fs::permissions(folder, fs::perms(0701)); },
         [&] { fs::permissions(folder, fs::perms(0700)); }},
        // The key itself a link to the same bytes, in a file of the user's own made only for
        // the user: a link is no key, whatever it leads to.
        {"key a link to a private file of the user's",
         [&] {
             fs::rename(key, folder / "key-elsewhere");
             fs::create_symlink("key-elsewhere", key);
         },
         [&] {
             fs::remove(key);
             fs::rename(folder / "key-elsewhere", key);
         }},
        {"folder a link to a private folder",
         [&] {
             fs::rename(folder, moved);
             fs::create_symlink(moved, folder);
         },
         [&] {
             fs::remove(folder);
             fs::rename(moved, folder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string keyBytes = FileBytes(key);
        c.spoil();
        EXPECT_FALSE(UnprotectForUser(sealed, "cookie"));
        EXPECT_FALSE(ProtectForUser("x", "cookie"));
        c.mend();
        EXPECT_EQ(FileBytes(key), keyBytes) << "the key was replaced";
        EXPECT_EQ(UnprotectForUser(sealed, "cookie"), "PHPSESSID=s");
    }

    // A FIFO in the key's place, as at a login with "自动登陆" on the UI thread.
    fs::remove(key);
    ASSERT_TRUE(MakeFifo(key));
    EXPECT_TRUE(EndsWithoutWaitingOn(key, [&] {
        EXPECT_FALSE(UnprotectForUser(sealed, "cookie"));
        EXPECT_FALSE(ProtectForUser("x", "cookie"));
    }));
    EXPECT_TRUE(fs::is_fifo(key));
}

// Without HOME (and XDG_DATA_HOME) the key lives below the home the password database gives
// the user, never below a shared folder.
TEST(UserDataProtection, WithoutHomeTheKeyStaysInTheUsersHome)
{
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    const struct passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir);
    EXPECT_EQ(UserKeyFilePath(), fs::path(user->pw_dir) / ".local/share/lumo-keys/key");
}
