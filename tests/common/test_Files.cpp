#include "common/Files.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/Encodings.h"

namespace {

// A GBK path text under the test's sandbox.
std::string SandboxPath(const std::string& rest)
{
    const char* root = std::getenv("LUMO_TEST_SANDBOX");
    return std::string(root ? root : "/tmp") + rest;
}

} // namespace

TEST(Files, GbkPathsMapToUtf8Paths)
{
    // 歌曲 in GBK; \x95\x5C has a backslash as its second byte and is no separator.
    const std::string folder = SandboxPath("/歌曲\\下载\\\x95\x5C");
    EXPECT_EQ(PathFromText(folder).string(), GbkToUtf8(SandboxPath("/歌曲/下载/")) + "\xE6\x98\x9E");
    EXPECT_FALSE(DirectoryExists(folder));
    MakeDirectoryPath(folder);
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_TRUE(FileExists(folder)); // a folder counts
    MakeDirectoryPath(folder);       // already there: harmless

    const std::string file = folder + "/歌.lrc";
    EXPECT_FALSE(FileExists(file));
    std::ofstream(PathFromText(file)) << "x";
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(DeleteFileAt(folder)); // never a folder
    EXPECT_TRUE(DeleteFileAt(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteFileAt(file));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DirectoryExists(""));
}
