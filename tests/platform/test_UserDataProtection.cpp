#include "platform/system/UserDataProtection.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path)
{
    struct stat info {};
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
