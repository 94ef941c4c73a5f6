#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/system/ProgramFolder.h"

TEST(ProgramFolder, SettingThenExecutableFolder)
{
    const std::string configured = std::string(std::getenv("LUMO_TEST_SANDBOX")) + "/portable/";
    setenv("LUMO_PROGRAM_DIR", configured.c_str(), 1);
    EXPECT_EQ(ProgramFolder(), configured.substr(0, configured.size() - 1));
    EXPECT_TRUE(std::filesystem::is_directory(configured));

    // Without the setting: the test binary's own (writable) folder, a portable copy.
    unsetenv("LUMO_PROGRAM_DIR");
    EXPECT_EQ(ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// The executable's folder is the program folder only when it is the user's own to write:
// owned by the user, writable by them and by no one else. Root passes every permission check,
// so the rule is tested by its check (another owner is a chown to another uid).
TEST(ProgramFolder, OnlyAFolderOfTheUsersOwnIsAPortableCopy)
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("LUMO_TEST_SANDBOX")) / "copy";
    std::filesystem::create_directories(folder);
    struct Case
    {
        unsigned mode;
        bool otherOwner;
        bool portable;
    };
    const Case cases[] = {{0755, false, true},  {0700, false, true},  {0775, false, false}, {0757, false, false},
                          {0777, false, false}, {0555, false, false}, {0755, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.otherOwner ? " of another user" : ""));
        std::filesystem::permissions(folder, std::filesystem::perms(c.mode));
        ASSERT_EQ(::chown(folder.c_str(), c.otherOwner ? 4242 : ::geteuid(), -1), 0);
        EXPECT_EQ(IsPortableFolder(folder.string()), c.portable);
    }
    EXPECT_FALSE(IsPortableFolder((folder / "missing").string()));
}
