#include "platform/system/ReplaceFileAtomically.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

} // namespace

// A write that fails anywhere (no space after n bytes, the rename refused) leaves the old file
// byte for byte, or no file where there was none, and no temporary beside it.
TEST(ReplaceFileAtomically, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    const fs::path folder = fs::path(std::getenv("LUMO_PROGRAM_DIR")) / "replace";
    fs::create_directories(folder);
    const fs::path target = folder / "file";
    const std::string oldBytes = "old contents\n";
    const std::string newBytes(100000, 'n');
    const struct {
        const char* name;
        ReplaceFileFault fault;
        bool replaced;
    } cases[] = {
        {"no fault", {}, true},
        {"no space at all", {.failAfterBytes = 0}, false},
        {"no space half-way", {.failAfterBytes = 4097}, false},
        {"one byte short", {.failAfterBytes = 99999}, false},
        {"room for exactly the file", {.failAfterBytes = 100000}, true},
        {"rename refused", {.failRename = true}, false},
    };
    for (const bool existed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over a file" : ", no file yet"));
            fs::remove(target);
            if (existed) {
                ASSERT_TRUE(ReplaceFileAtomically(target, oldBytes, 0600));
            }
            InjectReplaceFileFault(c.fault);
            EXPECT_EQ(ReplaceFileAtomically(target, newBytes, 0640), c.replaced);
            ClearReplaceFileFault();
            if (c.replaced) {
                EXPECT_EQ(FileBytes(target), newBytes);
                EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
            } else if (existed) {
                EXPECT_EQ(FileBytes(target), oldBytes);
                EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
            } else {
                EXPECT_FALSE(fs::exists(target));
            }
            EXPECT_EQ(FilesIn(folder).size(), existed || c.replaced ? 1u : 0u);
        }
    }
}
