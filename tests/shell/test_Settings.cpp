#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TextUtils.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "shell/AppGlobals.h"
#include "shell/Backgrounds.h"
#include "shell/Settings.h"
#include "tests/support/FifoInPlace.h"

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(Settings, LivesUnderConfigHome)
{
    EXPECT_EQ(SettingsFilePath(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumo/lumo.ini");
}

TEST(Settings, DefaultsWhenFileOrKeyIsMissing)
{
    EXPECT_EQ(ReadSetting("歌词字号", "30"), "30");
    EXPECT_EQ(ReadSettingInt("歌词字号", "30"), 30);
    ASSERT_TRUE(WriteSetting("音量", "55"));
    EXPECT_EQ(ReadSetting("歌词字号", "30"), "30");
    // A key present but empty is not missing.
    ASSERT_TRUE(WriteSetting("uid", ""));
    EXPECT_EQ(ReadSetting("uid", "none"), "");
}

// The first write makes the missing settings folder instead of being lost.
TEST(Settings, GbkKeysAndValuesByteExactOnDisk)
{
    const auto folder = std::filesystem::path(SettingsFilePath()).parent_path();
    ASSERT_FALSE(std::filesystem::exists(folder));
    ASSERT_TRUE(WriteSetting("句柄", "65536"));
    ASSERT_TRUE(WriteSetting("信息编号", "公告1,"));
    ASSERT_TRUE(WriteSetting("句柄", "65537"));

    EXPECT_EQ(FileBytes(SettingsFilePath()), "[\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE]\n"
                                             "\xBE\xE4\xB1\xFA=65537\n"
                                             "\xD0\xC5\xCF\xA2\xB1\xE0\xBA\xC5=\xB9\xAB\xB8\xE6"
                                             "1,\n");
    EXPECT_EQ(ReadSetting("信息编号", ""), "公告1,");
    EXPECT_EQ(ReadSettingInt("句柄", "0"), 65537);
}

// The file will hold the saved login: the first setting written makes it readable by the
// user alone, whatever the umask lets through, and a file that is there keeps its own mode.
TEST(Settings, TheFirstSettingMakesAFileOnlyTheUserReads)
{
    const fs::path path = SettingsFilePath();
    const mode_t oldMask = ::umask(0);
    struct Case
    {
        const char* what;
        std::optional<fs::perms> before; // the file's mode before the write; none: no file
        fs::perms after;
    };
    const Case cases[] = {
        {"no file and no folder", std::nullopt, fs::perms(0600)},
        {"a file of the listener's, readable by all", fs::perms(0644), fs::perms(0644)},
        {"no file in a folder that is there", std::nullopt, fs::perms(0600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) {
            PutFile(path, "[配置文件]\r\nuid=u1\r\n");
            fs::permissions(path, *c.before);
        } else {
            fs::remove(path);
        }
        ASSERT_TRUE(WriteSetting("userdata", "saved login"));
        EXPECT_EQ(fs::status(path).permissions(), c.after);
        EXPECT_EQ(ReadSetting("userdata", ""), "saved login");
    }
    ::umask(oldMask);
}

// A file edited by hand: other sections and their keys are kept and never read.
TEST(Settings, OnlyItsOwnSectionCountsAndOthersAreKept)
{
    PutFile(SettingsFilePath(), "[其他]\r\n音量=1\r\n\r\n[配置文件]\r\n 音量 = 80 \r\n; note\r\n");
    EXPECT_EQ(ReadSetting("音量", "100"), "80");
    ASSERT_TRUE(WriteSetting("歌词", "1"));
    ASSERT_TRUE(WriteSetting("音量", "20"));
    EXPECT_EQ(FileBytes(SettingsFilePath()), "[其他]\r\n音量=1\r\n\r\n[配置文件]\r\n音量=20\r\n; note\r\n歌词=1\r\n");
}

TEST(Settings, IntegerReading)
{
    struct Case
    {
        const char* text;
        int value;
    };
    const Case cases[] = {{"35", 35},
                          {" -7x", -7},
                          {"abc", 0},
                          {"", 0},
                          {"+12", 12},
                          {"- 3", 0},
                          {"\t42 ", 42},
                          {"99999999999", 2147483647},
                          {"-2147483648", -2147483647 - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingTextToInt(c.text), c.value);
        ASSERT_TRUE(WriteSetting("管理员", c.text));
        EXPECT_EQ(ReadSettingInt("管理员", "0"), c.value);
    }
}

TEST(Settings, LineBreaksAndNulAreRefused)
{
    ASSERT_TRUE(WriteSetting("cookie", "a=1"));
    for (std::string bad : {std::string("x\r\n[配置文件]\r\n最小化=0"), std::string("x\ny"), std::string("x\0y", 3)}) {
        EXPECT_FALSE(WriteSetting("cookie", bad));
        EXPECT_FALSE(WriteSetting(bad, "1"));
    }
    EXPECT_FALSE(WriteSetting("", "1"));
    EXPECT_FALSE(WriteSetting("a=b", "1"));
    EXPECT_EQ(ReadSetting("cookie", ""), "a=1");
    EXPECT_EQ(ReadSetting("最小化", "1"), "1");
}

TEST(Settings, LongValueReadsBackCut)
{
    const std::string value(20000, 'v');
    ASSERT_TRUE(WriteSetting("userdata", value));
    EXPECT_EQ(ReadSetting("userdata", ""), std::string(10239, 'v'));
    EXPECT_EQ(ReadSetting("none", std::string(10240, 'd')).size(), 10239u);
}

TEST(Settings, ConcurrentWritersLoseNoKey)
{
    constexpr int threads = 8;
    constexpr int rounds = 25;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t, &failures] {
            for (int r = 0; r < rounds; ++r)
                if (!WriteSetting("键" + std::to_string(t), std::to_string(r)))
                    ++failures;
        });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(failures, 0);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(ReadSetting("键" + std::to_string(t), "lost"), std::to_string(rounds - 1)) << t;
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(SettingsFilePath()).parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A read takes the file as it stands now, though the program keeps what it last read: a change
// made behind its back shows at once, even one that leaves the file's length and modification
// time as they were (an editor writing in place and putting the time back).
TEST(Settings, AChangeMadeBehindTheProgramsBackIsReadAtOnce)
{
    const std::string path = SettingsFilePath();
    // Rewrites the file in place, as long as it was, with its modification time kept.
    auto rewriteInPlace = [&](const std::string& bytes) {
        struct stat before
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
        {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    ASSERT_TRUE(WriteSetting("音量", "55"));
    const std::string written = FileBytes(path);
    auto withVolume = [&](const std::string& volume) {
        std::string bytes = written;
        bytes.replace(bytes.find("=55") + 1, 2, volume);
        return bytes;
    };

    // Right after it was read, and again once the file has stood a while.
    EXPECT_EQ(ReadSetting("音量", ""), "55");
    rewriteInPlace(withVolume("66"));
    EXPECT_EQ(ReadSetting("音量", ""), "66");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadSetting("音量", ""), "66");
    EXPECT_EQ(ReadSetting("音量", ""), "66");
    rewriteInPlace(withVolume("77"));
    EXPECT_EQ(ReadSetting("音量", ""), "77");

    // Replaced by another file, removed, and back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadSetting("音量", ""), "77");
    PutFile(path + ".new", withVolume("88"));
    std::filesystem::rename(path + ".new", path);
    EXPECT_EQ(ReadSetting("音量", ""), "88");
    std::filesystem::remove(path);
    EXPECT_EQ(ReadSetting("音量", "none"), "none");
    PutFile(path, withVolume("99"));
    EXPECT_EQ(ReadSetting("音量", ""), "99");
}

// A full disk or a refused rename: the write says it failed and the file keeps every old value.
TEST(Settings, AFailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(WriteSetting("音量", "55"));
    const std::string before = FileBytes(SettingsFilePath());
    for (const ReplaceFileFault fault : {ReplaceFileFault{.failAfterBytes = 3}, ReplaceFileFault{.failRename = true}}) {
        InjectReplaceFileFault(fault);
        EXPECT_FALSE(WriteSetting("音量", "80"));
        EXPECT_FALSE(WriteSetting("歌词", "1"));
        ClearReplaceFileFault();
        EXPECT_EQ(FileBytes(SettingsFilePath()), before);
        EXPECT_EQ(ReadSetting("音量", ""), "55");
    }
}

TEST(Settings, BackgroundSettingChoosesBuiltInPicture)
{
    struct Case
    {
        const char* value;
        int index;
        int width; // 0: no picture
        int height;
    };
    const Case cases[] = {{nullptr, 0, 258, 461}, {"1", 1, 258, 481}, {"2", 2, 259, 458}, {"3", 3, 256, 459},
                          {"4", 4, 256, 459},     {"7", 7, 0, 0},     {"-1", -1, 0, 0},   {"abc", 0, 258, 461}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        if (c.value) {
            ASSERT_TRUE(WriteSetting("背景", c.value));
        }
        LoadBackgroundSetting();
        EXPECT_EQ(BackgroundIndex, c.index);
        const std::string picture = BackgroundImage.Get();
        if (c.width == 0) {
            EXPECT_TRUE(picture.empty());
            continue;
        }
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(picture.data()), static_cast<int>(picture.size()),
                                       "JPG"));
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
}

// A file that cannot be read whole counts as missing and is never replaced by one holding only
// this run's values (a volume click once left a file of 4.3 MB as "音量=26" alone): what the
// run writes holds in memory, and the file stays as it was.
TEST(Settings, AFileThatCannotBeReadWholeIsKept)
{
    const fs::path path = SettingsFilePath();
    const std::string tooLarge = "[配置文件]\r\n背景=3\r\nuid=u1\r\n" + std::string(5 * 1024 * 1024, ';');
    struct Case
    {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const Case cases[] = {
        {"over 4 MB", [&] { PutFile(path, tooLarge); }, [&] { return FileBytes(path) == tooLarge; }},
        {"a folder", [&] { fs::create_directories(path); },
         [&] { return fs::is_directory(path) && fs::is_empty(path); }},
        {"a FIFO", [&] { ASSERT_TRUE(MakeFifo(path)); }, [&] { return fs::is_fifo(path); }},
        {"a loop of links", [&] { fs::create_symlink("lumo.ini", path); },
         [&] { return fs::is_symlink(path) && fs::read_symlink(path) == "lumo.ini"; }},
    };
    fs::create_directories(path.parent_path());
    testing::internal::CaptureStderr();
    int volume = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        c.make();
        const std::string value = std::to_string(++volume);
        EXPECT_TRUE(EndsWithoutWaitingOn(path, [&] {
            EXPECT_EQ(ReadSetting("背景", "0"), "0");
            EXPECT_FALSE(WriteSetting("音量", value));
            EXPECT_EQ(ReadSetting("音量", "100"), value);
        }));
        EXPECT_TRUE(c.unchanged());
        EXPECT_EQ(fs::directory_iterator(path.parent_path())->path(), path) << "no temporary left";
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Said once for the large file and once for the ones that are no file to read.
    EXPECT_NE(said.find("lumo: the settings file " + path.string() + " is larger than"), std::string::npos) << said;
    EXPECT_NE(said.find("lumo: the settings file " + path.string() + " cannot be read"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;

    // Once a file can be written again it gets every value the run held, not only the last.
    fs::remove_all(path);
    ASSERT_TRUE(WriteSetting("歌词", "1"));
    EXPECT_EQ(FileBytes(path), "[配置文件]\n音量=" + std::to_string(volume) + "\n歌词=1\n");
}

// A file the listener made read-only is read but never written, as root too (who passes every
// permission check); a link to a file kept elsewhere stays a link, the file it names written in
// place of it, and the file's own mode is kept.
TEST(Settings, AReadOnlyFileStaysAndALinkLeadsToTheFile)
{
    const fs::path path = SettingsFilePath();
    PutFile(path, "[配置文件]\r\nuid=u1\r\n");
    fs::permissions(path, fs::perms(0444));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSetting("音量", "26"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is read-only"), std::string::npos) << said;
    EXPECT_EQ(FileBytes(path), "[配置文件]\r\nuid=u1\r\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
    EXPECT_EQ(ReadSetting("音量", "100"), "26"); // for this run
    EXPECT_EQ(ReadSetting("uid", ""), "u1");

    // Writable again, in a file kept in a dotfiles folder: the link stays, the file's mode too.
    const fs::path dotfiles = fs::path(std::getenv("HOME")) / "dotfiles";
    PutFile(dotfiles / "lumo.ini", FileBytes(path));
    fs::permissions(dotfiles / "lumo.ini", fs::perms(0640));
    fs::remove(path);
    const fs::path link = fs::relative(dotfiles / "lumo.ini", path.parent_path());
    fs::create_symlink(link, path);
    ASSERT_TRUE(WriteSetting("歌词", "1"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), link);
    EXPECT_EQ(FileBytes(dotfiles / "lumo.ini"), "[配置文件]\r\nuid=u1\r\n音量=26\r\n歌词=1\r\n");
    EXPECT_EQ(fs::status(dotfiles / "lumo.ini").permissions(), fs::perms(0640));
    EXPECT_EQ(ReadSetting("音量", "100"), "26");
    for (const fs::path& folder : {dotfiles, path.parent_path()})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << folder;

    // A folder the listener made read-only takes no new file either.
    fs::remove(path);
    fs::permissions(path.parent_path(), fs::perms(0555));
    EXPECT_FALSE(WriteSetting("背景", "2"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadSetting("背景", "0"), "2");
    fs::permissions(path.parent_path(), fs::perms(0755));
}

// The temporaries of the atomic replace are hidden and carry the program's mark: the start
// removes those and never a file of the listener's that merely looks like one.
TEST(Settings, TemporariesOfAKilledWriterAreRemovedAtTheStart)
{
    ASSERT_TRUE(WriteSetting("音量", "55"));
    const std::filesystem::path folder = std::filesystem::path(SettingsFilePath()).parent_path();
    for (const char* name : {".lumo.ini.lumo-tmp-a1B2c3", ".lumo.ini.lumo-tmp-ZZZZZZ", "lumo.ini.a1B2c3",
                             "lumo.ini.keep", ".lumo.ini.lumo-tmp-a1B2c", "lumo.ini.lumo-tmp-a1B2c3"})
        PutFile((folder / name).string(), "x");
    RemoveStaleSettingsTemporaries();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".lumo.ini.lumo-tmp-a1B2c", "lumo.ini", "lumo.ini.a1B2c3",
                                              "lumo.ini.keep", "lumo.ini.lumo-tmp-a1B2c3"}));
    EXPECT_EQ(ReadSetting("音量", "80"), "55");
}

// Without HOME the settings go below the home the password database gives, never a shared folder.
TEST(Settings, WithoutHomeTheUsersOwnHome)
{
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    const struct passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir);
    EXPECT_EQ(SettingsFilePath(), (fs::path(user->pw_dir) / ".config/lumo/lumo.ini").string());
}
