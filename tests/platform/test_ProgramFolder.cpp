#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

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
