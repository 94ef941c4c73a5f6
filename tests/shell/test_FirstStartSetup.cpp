/*
 * Tests the desktop launcher text, the desktop folder lookup and the first-start setup that writes
 * the launcher, icons and settings. A local model of how a launcher reads an Exec value checks
 * that the written value reads back as exactly the program path. The setup tests check that the
 * settings "首次启动", "版本" and "程序目录" decide whether the entry is written again, and that any failed
 * write leaves the old entry and "首次启动" at "1" so the next start retries. HOME, XDG_CONFIG_HOME
 * and XDG_DATA_HOME come from the test environment.
 */
#include "shell/FirstStartSetup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "common/Threads.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopFolder.h"
#include "platform/system/Iconv.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "shell/Settings.h"
#include "tests/support/Wait.h"
#include "tests/support/Utf8Literal.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, since the stream yields no characters.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the parent folders first so a file can be put where no folder existed yet, and replaces
// any earlier content.
void PutFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Home()
{
    // HOME must be set in the test environment.
    return std::getenv("HOME");
}

// What a launcher does with an Exec value: undo the string escapes, split the arguments by the
// quoting rules, then expand "%%". Nothing when the value breaks a rule.
std::optional<std::vector<std::string>> LauncherArguments(std::string_view value)
{
    // First pass: undo the string escapes, e.g. "a\sb" becomes "a b"; a lone trailing backslash or
    // an unknown escape rejects the whole value.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped.push_back(value[i]);
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's': unescaped.push_back(' '); break;
        case 'n': unescaped.push_back('\n'); break;
        case 't': unescaped.push_back('\t'); break;
        case 'r': unescaped.push_back('\r'); break;
        case '\\': unescaped.push_back('\\'); break;
        default: return std::nullopt; // GLib refuses the whole key
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    // Second pass: split on spaces; a quoted run adds to the current argument, so text next to
    // quotes joins it and "" alone still makes an empty argument.
    for (size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == ' ') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            for (++i;; ++i) {
                if (i == unescaped.size())
                    return std::nullopt;
                if (unescaped[i] == '"')
                    break;
                // Inside quotes a backslash may escape only these four characters; e.g. after the
                // first pass "/x/\"q\"/lumo" in quotes yields /x/"q"/lumo.
                if (unescaped[i] == '\\') {
                    if (++i == unescaped.size() ||
                        std::string_view("\"`$\\").find(unescaped[i]) == std::string_view::npos)
                        return std::nullopt;
                }
                current.push_back(unescaped[i]);
            }
        } else if (std::string_view("\t\n'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
            return std::nullopt; // reserved outside quotes
        } else {
            inArgument = true;
            current.push_back(c);
        }
    }
    if (inArgument)
        arguments.push_back(current);
    // Third pass: "%%" becomes "%", e.g. /x/100%%/%%f becomes /x/100%/%f, and any other "%" fails.
    for (std::string& argument : arguments) {
        std::string expanded;
        for (size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%') {
                if (++i == argument.size() || argument[i] != '%')
                    return std::nullopt; // a field code the program never asked for
            }
            expanded.push_back(argument[i]);
        }
        argument = expanded;
    }
    return arguments;
}

std::string ProgramPath()
{
    return QCoreApplication::applicationFilePath().toStdString();
}

std::string RunFolderText()
{
    // The stored folder setting is in GBK, so the expected value is the program's folder converted
    // from UTF-8.
    return ConvertEncoding(fs::path(ProgramPath()).parent_path().string(), Encoding::Utf8, Encoding::Gbk);
}

fs::path EntryPath()
{
    return fs::path(Home()) / "Desktop" / Utf8(u8"lumo流萤.desktop");
}

std::string ExpectedEntry()
{
    // The program path under test is valid UTF-8, so the text is always there to dereference.
    return *DesktopEntryText(Utf8(u8"lumo流萤"), Utf8(u8"lumo流萤"), ProgramPath(), "lumo");
}

} // namespace

TEST(DesktopEntry, ExecQuotesEveryPathExactly)
{
    // Each pair is a program path and its exact Exec value; the loop also checks that a launcher
    // would read the value back as that one path.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/lumo/lumo", R"("/opt/lumo/lumo")"},
        {"/home/a b/lumo", R"("/home/a b/lumo")"},
        {R"(/x/"q"/lumo)", R"("/x/\\"q\\"/lumo")"},
        {"/x/100%/%f", R"("/x/100%%/%%f")"},
        {"/x/$HOME/lumo", R"("/x/\\$HOME/lumo")"},
        {R"(/x/a\b/lumo)", R"("/x/a\\\\b/lumo")"},
        {"/x/`id`/lumo", R"("/x/\\`id\\`/lumo")"},
        {"/x/it's;|&<>*?#()~/lumo", R"("/x/it's;|&<>*?#()~/lumo")"},
        {"/x/a\nb\tc/lumo", R"("/x/a\nb\tc/lumo")"},
        {Utf8(u8"/home/用户/音乐 盒/lumo"), Utf8(u8"\"/home/用户/音乐 盒/lumo\"")},
    };
    for (const auto& [path, value] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DesktopExecValue(path), value);
        const auto arguments = LauncherArguments(value);
        ASSERT_TRUE(arguments);
        EXPECT_EQ(*arguments, std::vector<std::string>{path});
    }
}

TEST(DesktopEntry, TextIsUtf8Only)
{
    const auto text = DesktopEntryText(Utf8(u8"lumo流萤"), Utf8(u8"lumo流萤"), "/opt/a b/lumo", "lumo");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, Utf8(u8"[Desktop Entry]\nType=Application\nVersion=1.0\nName=lumo流萤\nComment=lumo流萤\n"
                          u8"Exec=\"/opt/a b/lumo\"\nIcon=lumo\nTerminal=false\n"));
    // A GBK path and a path holding a NUL are both refused; the length 11 keeps the NUL inside the
    // string.
    EXPECT_FALSE(DesktopEntryText("lumo", "lumo", "/opt/\xC1\xF7/lumo", "lumo")); // GBK bytes, not UTF-8
    EXPECT_FALSE(DesktopEntryText("lumo", "lumo", std::string("/opt/\0/lumo", 11), "lumo"));
}

TEST(DesktopFolder, FollowsUserDirs)
{
    const std::string home = Home();
    // The first check runs before user-dirs.dirs is written, so the default $HOME/Desktop applies.
    const fs::path dirs = fs::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    EXPECT_EQ(DesktopFolder(), home + "/Desktop");
    // A trailing slash is dropped and the later of two lines wins; a relative path, $HOME not
    // followed by "/", an unterminated or an unquoted value all fall back to $HOME/Desktop.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home + "/Schreibtisch"},
        {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_DESKTOP_DIR=\"/data/desk/\"\n", "/data/desk"},
        {Utf8(u8"XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"), home + Utf8(u8"/桌面")},
        {"XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\" \\$c\"\n", home + "/a \"b\" $c"},
        {"XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n", home + "/two"},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=$HOME/unquoted\n", home + "/Desktop"},
    };
    for (const auto& [file, folder] : cases) {
        SCOPED_TRACE(file);
        PutFile(dirs, file);
        EXPECT_EQ(DesktopFolder(), folder);
    }
}

// The first start on a worker: the entry on the desktop, executable, and the bookkeeping.
// A second start writes nothing: a launcher the listener removed stays away.
TEST(FirstStartSetup, FirstStartMakesTheEntryOnce)
{
    // The desktop folder must already exist, since the setup never makes it.
    fs::create_directories(EntryPath().parent_path());
    // The setup runs on a worker thread, so the test waits until it writes "0" to "首次启动".
    ASSERT_TRUE(StartThread(FirstStartSetup));
    ASSERT_TRUE(WaitUntil([] { return ReadSetting("首次启动", "1") == "0"; }));
    EXPECT_EQ(FileBytes(EntryPath()), ExpectedEntry());
    EXPECT_EQ(fs::status(EntryPath()).permissions(), fs::perms(0755));
    EXPECT_EQ(ReadSetting("版本", "0"), "3.6");
    EXPECT_EQ(ReadSetting("程序目录", "0"), RunFolderText());
    // Exactly one file on the desktop: the atomic replace leaves no temporary file behind.
    const auto desktopFiles =
        std::distance(fs::directory_iterator(EntryPath().parent_path()), fs::directory_iterator());
    EXPECT_EQ(desktopFiles, 1);
    // The icon the entry names is in the icon theme at every size, drawn at that size.
    EXPECT_NE(FileBytes(EntryPath()).find("\nIcon=lumo\n"), std::string::npos);
    // Each icon size must be a real image of that size, readable by everyone but writable only by
    // the owner.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string n = std::to_string(size);
        const fs::path icon =
            fs::path(std::getenv("XDG_DATA_HOME")) / "icons/hicolor" / (n + "x" + n) / "apps/lumo.png";
        const QImage picture(QString::fromStdString(icon.string()));
        EXPECT_EQ(picture.size(), QSize(size, size));
        EXPECT_EQ(fs::status(icon).permissions(), fs::perms(0644));
    }

    // With "首次启动" at "0" and the same version and folder, a second run leaves the settings file
    // byte for byte as it was and does not bring back the removed entry.
    const std::string settings = FileBytes(SettingsFilePath());
    fs::remove(EntryPath());
    FirstStartSetup();
    EXPECT_FALSE(fs::exists(EntryPath()));
    EXPECT_EQ(FileBytes(SettingsFilePath()), settings);
}

// A new version or another program folder makes the entry afresh over the old one.
TEST(FirstStartSetup, VersionOrFolderChangeRemakesTheEntry)
{
    // Each case starts from the current settings and turns exactly one key back to an old value.
    const std::vector<std::pair<const char*, std::string>> changes = {{"版本", "3.5"}, {"程序目录", "/elsewhere"}};
    for (const auto& [key, oldValue] : changes) {
        SCOPED_TRACE(oldValue);
        ASSERT_TRUE(WriteSetting("版本", "3.6"));
        ASSERT_TRUE(WriteSetting("程序目录", RunFolderText()));
        ASSERT_TRUE(WriteSetting("首次启动", "0"));
        ASSERT_TRUE(WriteSetting(key, oldValue));
        // A stale entry that the setup must overwrite with the full expected text.
        PutFile(EntryPath(), "[Desktop Entry]\nExec=/old/place/lumo\n");
        FirstStartSetup();
        EXPECT_EQ(FileBytes(EntryPath()), ExpectedEntry());
        EXPECT_EQ(ReadSetting("版本", "0"), "3.6");
        EXPECT_EQ(ReadSetting("程序目录", "0"), RunFolderText());
        EXPECT_EQ(ReadSetting("首次启动", "1"), "0");
    }
}

// Without a desktop folder, or with an entry that cannot be removed, nothing is made and the
// next start tries again.
TEST(FirstStartSetup, FailureLeavesTheNextStartToTry)
{
    // No desktop folder yet: nothing is written and the flag stays "1".
    FirstStartSetup();
    EXPECT_FALSE(fs::exists(EntryPath().parent_path())); // not made for us
    EXPECT_EQ(ReadSetting("首次启动", "1"), "1");

    // A folder standing at the entry's path cannot be replaced, so the setup must fail and leave
    // it untouched.
    fs::create_directories(EntryPath() / "inside");
    FirstStartSetup();
    EXPECT_TRUE(fs::is_directory(EntryPath() / "inside"));
    EXPECT_EQ(ReadSetting("首次启动", "1"), "1");

    // A full disk or a refused rename keeps the launcher there was, and the next start tries again.
    fs::remove_all(EntryPath());
    const std::string oldEntry = "[Desktop Entry]\nExec=/old/place/lumo\n";
    // One fault stops the write after 10 bytes, the other refuses the final rename; in both cases
    // the old entry must stay intact.
    for (const ReplaceFileFault fault :
         {ReplaceFileFault{.failAfterBytes = 10}, ReplaceFileFault{.failRename = true}}) {
        PutFile(EntryPath(), oldEntry);
        InjectReplaceFileFault(fault);
        FirstStartSetup();
        ClearReplaceFileFault();
        EXPECT_EQ(FileBytes(EntryPath()), oldEntry);
        EXPECT_EQ(ReadSetting("首次启动", "1"), "1");
    }

    // With the faults cleared, the next run writes the entry and sets the flag to "0".
    FirstStartSetup();
    EXPECT_EQ(FileBytes(EntryPath()), ExpectedEntry());
    EXPECT_EQ(ReadSetting("首次启动", "1"), "0");
}
