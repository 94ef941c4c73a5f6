#include "shell/FirstStartSetup.h"

#include <filesystem>
#include <optional>
#include <string>

#include <QCoreApplication>

#include "common/UiThread.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopFolder.h"
#include "platform/system/DesktopIcon.h"
#include "platform/system/Iconv.h"
#include "shell/ProgramPictures.h"
#include "shell/Settings.h"

namespace {

constexpr const char* Version = "3.6";

std::string RunningProgramPath()
{
    // The application object's cached path is not for workers: ask on the UI thread.
    QString path;
    RunOnUiThreadAndWait([&path] { path = QCoreApplication::applicationFilePath(); });
    const QByteArray utf8 = path.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

} // namespace

void FirstStartSetup()
{
    const std::string program = RunningProgramPath();
    if (program.empty())
        return;
    const std::string runFolder = std::filesystem::path(program).parent_path().string();
    // Settings are GBK texts.
    const std::string runFolderText = ConvertEncoding(runFolder, Encoding::Utf8, Encoding::Gbk);

    if (ReadSetting("版本", "0") != Version) {
        WriteSetting("版本", Version);
        WriteSetting("首次启动", "1");
    }
    if (ReadSetting("程序目录", "0") != runFolderText) {
        WriteSetting("程序目录", runFolderText);
        WriteSetting("首次启动", "1");
    }
    if (ReadSetting("首次启动", "1") != "1")
        return;

    const std::string desktop = DesktopFolder();
    if (desktop.empty())
        return;
    // The desktop entry is UTF-8, its file name too.
    const std::string name = ConvertEncoding("lumo流萤", Encoding::Gbk, Encoding::Utf8);
    const std::filesystem::path entry = std::filesystem::path(desktop) / (name + ".desktop");
    // The new entry is renamed over the old one (a link is replaced, not followed), so a
    // failed write keeps the launcher there was; a folder of that name is left alone.
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, ec)))
        return;
    // The entry names the icon: put it in place first. Without it the desktop shows a generic
    // one, which is no reason to go without the entry.
    InstallDesktopIcon(ProgramIconName, ProgramIconSizes());
    const std::optional<std::string> text = DesktopEntryText(name, name, program, ProgramIconName);
    if (!text || !WriteDesktopEntry(entry.string(), *text))
        return;
    WriteSetting("首次启动", "0");
}
