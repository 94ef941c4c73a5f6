#include "platform/system/KnownFile.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    const fs::path folder = fs::path(std::getenv("LUMO_PROGRAM_DIR")) / "known";
    fs::create_directories(folder);
    return folder;
}

void PutPrivateFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(path, fs::perms(0600));
}

} // namespace

// A link in a known file's place is refused, also one that leads to a private file of the
// user's own: what the program reads there is what the place itself holds, never a file that
// someone pointed it at. The file the link names reads as it is, by its own name and through
// its folder's descriptor alike.
TEST(KnownFile, ALinkIsRefusedEvenToAPrivateFileOfTheUsersOwn)
{
    const fs::path folder = Folder();
    const fs::path real = folder / "real";
    PutPrivateFile(real, "the user's own bytes");
    struct Case
    {
        const char* name;
        fs::path link;
    };
    const Case cases[] = {
        {"a link by its absolute name", real},
        {"a link by a relative name", "real"},
        {"a link to a link", folder / "first-link"},
    };
    fs::create_symlink("real", folder / "first-link");
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirfd, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path place = folder / "place";
        fs::remove(place);
        fs::create_symlink(c.link, place);
        const KnownFileBytes byPath = ReadKnownFile(place, 1 << 20);
        EXPECT_EQ(byPath.outcome, KnownFileOutcome::Refused);
        EXPECT_EQ(byPath.bytes, "");
        const KnownFileBytes byFolder = ReadKnownFile(dirfd, "place", 1 << 20);
        EXPECT_EQ(byFolder.outcome, KnownFileOutcome::Refused);
        EXPECT_EQ(byFolder.bytes, "");
        struct stat info
        {
        };
        errno = 0;
        EXPECT_EQ(OpenKnownFile(dirfd, "place", info), -1);
        EXPECT_EQ(errno, ELOOP);
        EXPECT_TRUE(fs::is_symlink(place)) << "the link was changed";
    }
    // The file itself is read, whole and as it is, both ways.
    for (const KnownFileBytes& read : {ReadKnownFile(real, 1 << 20), ReadKnownFile(dirfd, "real", 1 << 20)}) {
        EXPECT_EQ(read.outcome, KnownFileOutcome::Read);
        EXPECT_EQ(read.bytes, "the user's own bytes");
        EXPECT_TRUE(OwnedByUserWithout(read.info, 077));
    }
    ::close(dirfd);
}
