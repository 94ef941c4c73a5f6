/*
 * Checks ReplaceFileAtomically through injected faults and its temporaries. The first test fails
 * the write at chosen byte counts or at the rename, both over an existing file and with none. It
 * then checks the target's bytes, its mode and that nothing else is left in the folder. The second
 * test watches the temporary from inside the writer callback and checks its name. It then checks
 * that the two clean-ups remove marked temporaries only.
 */
#include "platform/system/ReplaceFileAtomically.h"

#include <algorithm>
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
    // failAfterBytes is the number of bytes written before the write fails. 100000 equals
    // newBytes' size, so the file just fits and the write succeeds, while 99999 fails one byte
    // short. The empty fault injects nothing.
    const struct
    {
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
    // Each case runs over an existing file written with mode 0600 and again with no file at all,
    // so a kept old file can be told apart by its mode as well as by its bytes.
    for (const bool existed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over a file" : ", no file yet"));
            fs::remove(target);
            if (existed) {
                ASSERT_TRUE(ReplaceFileAtomically(target, oldBytes, 0600));
            }
            // The fault is cleared right after the call, so the setup write of the next iteration
            // runs without it.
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
            // Only the target may remain: one entry when it existed before or was written, none
            // otherwise. Any leftover temporary breaks this count.
            EXPECT_EQ(FilesIn(folder).size(), existed || c.replaced ? 1u : 0u);
        }
    }
}

// The temporary is hidden and carries the program's mark, beside a name of any length; the
// clean-ups remove such files only, never a listener's file that merely looks like one.
TEST(ReplaceFileAtomically, TemporariesAreHiddenMarkedAndOnlyTheyAreRemoved)
{
    const fs::path folder = fs::path(std::getenv("LUMO_PROGRAM_DIR")) / "temporaries";
    fs::create_directories(folder);
    // The 255-byte name checks that the temporary's name, with its leading dot and mark added,
    // still fits within 255 bytes.
    for (const std::string& name : {std::string("Collection"), std::string(255, 'n')}) {
        SCOPED_TRACE(name.size());
        std::vector<fs::path> during;
        ASSERT_TRUE(ReplaceFileAtomically(
            folder / name,
            [&](const FilePieceWriter& write) {
                // The folder is listed while the temporary is being written, before the rename, so
                // the listing holds the temporary and nothing else.
                during = FilesIn(folder);
                return write("x");
            },
            0644));
        ASSERT_EQ(during.size(), 1u);
        const std::string temporary = during.front().filename().string();
        EXPECT_TRUE(IsReplaceTemporaryName(temporary)) << temporary;
        // The temporary begins with a dot followed by at most the first 200 bytes of the target's
        // name.
        EXPECT_TRUE(temporary.starts_with("." + name.substr(0, 200))) << temporary;
        EXPECT_LE(temporary.size(), 255u);
        fs::remove(folder / name);
    }

    // These resemble temporaries but lack the leading dot, or end in five characters after the
    // mark where a temporary has six, so both clean-ups must keep them.
    const std::vector<std::string> listeners = {"Collection.backup", "Collection.old123", "Collection.a1B2c3",
                                                "Collection.lumo-tmp-a1B2c3", ".Collection.lumo-tmp-a1B2c"};
    for (const std::string& name : listeners)
        std::ofstream(folder / name) << "mine";
    for (const char* name : {".Collection.lumo-tmp-a1B2c3", ".歌曲1.mp3.lumo-tmp-Zz09aa"})
        std::ofstream(folder / name) << "left";
    // A directory named like a temporary is not a file and must survive both clean-ups.
    fs::create_directory(folder / ".Collection.lumo-tmp-folder");
    const auto left = [&] {
        std::vector<std::string> names;
        for (const fs::path& path : FilesIn(folder))
            names.push_back(path.filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    auto expected = listeners;
    expected.push_back(".Collection.lumo-tmp-folder");
    expected.push_back(".歌曲1.mp3.lumo-tmp-Zz09aa");
    std::sort(expected.begin(), expected.end());
    // Given a target, only that target's temporaries go, so the one beside the other song's name
    // stays.
    RemoveStaleTemporaries(folder / "Collection");
    EXPECT_EQ(left(), expected);
    // Given a folder, every marked temporary in it goes, whatever name it sits beside.
    RemoveStaleTemporariesIn(folder);
    expected.erase(std::find(expected.begin(), expected.end(), ".歌曲1.mp3.lumo-tmp-Zz09aa"));
    EXPECT_EQ(left(), expected);
}
