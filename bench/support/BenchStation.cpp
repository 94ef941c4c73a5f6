/*
 * Prepares a station benchmark's process. It points the home and XDG variables at a new temporary
 * folder tree, builds and shows the main window in the same order as start-up, and fills channel
 * tile slot 1 from the fake catalogue. It also reads the process's memory and thread figures from
 * /proc/self/status and malloc. While waiting for the window, it turns the event loop through
 * Pump.
 */
#include "BenchStation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

#include "common/Utf8ToGbkText.h"
#include "platform/system/WindowHandles.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/PlayState.h"
#include "service/ChannelTiles.h"
#include "shell/AppGlobals.h"
#include "shell/Backgrounds.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/Settings.h"
#include "shell/WarmUp.h"
#include "tools/fake-service/FakeCatalogue.h"

namespace {

// A field of /proc/self/status, its number only; -1 when missing.
double StatusField(const char* name)
{
    // Each line reads like "VmRSS:   1234 kB"; std::stod skips the blanks after the colon and
    // stops at the unit, so only the number is returned (kB for the memory fields).
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size()));
    return -1;
}

} // namespace

const std::pair<const char*, const char*> SandboxFolders[6] = {{"HOME", "home"},
                                                               {"XDG_CONFIG_HOME", "config"},
                                                               {"XDG_DATA_HOME", "data"},
                                                               {"XDG_CACHE_HOME", "cache"},
                                                               {"XDG_RUNTIME_DIR", "runtime"},
                                                               {"LUMO_PROGRAM_DIR", "program"}};

void UseFreshSandbox()
{
    // mkdtemp replaces the six X's in place and creates the folder for the owner only; when it
    // fails the environment is left as it was.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made)
        return;
    const std::filesystem::path root(made);
    for (const auto& [variable, sub] : SandboxFolders) {
        std::filesystem::create_directories(root / sub);
        // Overwriting (the 1) points each variable into this sandbox even when the shell had set
        // it, and child processes inherit the new value.
        setenv(variable, (root / sub).c_str(), 1);
    }
    // The runtime folder gets exactly owner read, write and execute, the mode the XDG base
    // directory rules ask of XDG_RUNTIME_DIR.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

void Pump(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // done() is tested before each turn, so a condition already true returns at once; a time-out
    // returns the same way, so callers test the condition again themselves.
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void ShowMainWindow()
{
    StartWarmUp();
    HostWindowOptions options;
    options.title = "LUMO流萤";
    MainHwnd = CreateHostWindow(options);
    LoadBackgroundSetting();
    LyricsFontSize = ReadSettingInt("歌词字号", "30");
    WindowAttributes attributes;
    attributes.background = BackgroundImage.Get();
    attributes.captionbtn = 471;
    attributes.filltype = 2;
    MainWindow.BindWindow(MainHwnd, attributes);
    BuildMainWindow();
    WireMainWindowEvents();
    MainWindow.Show(WindowEffect::FadeRise);
    // Waits up to five seconds for the main window's widget to exist and be visible, and returns
    // either way.
    Pump(
        [] {
            QWidget* w = WidgetOfHandle(MainHwnd);
            return w && w->isVisible();
        },
        5000);
}

void PutFirstChannelInSlotOne()
{
    const FakeChannel* channel = FakeCatalogue::Shared().ChannelPage(1).front();
    // Tile and label are created only while they have no handle, so a window that already built
    // slot 1 keeps its own controls.
    if (!ChannelTiles[1].GetHandle())
        ChannelTiles[1].Create(MainWindow, 10, 10, 60, 60, std::string());
    if (!ChannelTileLabels[1].GetHandle())
        ChannelTileLabels[1].Create(MainWindow, 10, 70, 60, 20);
    ChannelTiles[1].Flags(std::to_string(channel->id));
    ChannelTileLabels[1].Text(Utf8ToGbkText(channel->name));
}

double RssMb()
{
    // VmRSS and VmHWM are in kB, so dividing by 1024 gives MB; a missing field gives -1/1024.
    return StatusField("VmRSS") / 1024.0;
}

double PeakRssMb()
{
    return StatusField("VmHWM") / 1024.0;
}

int ThreadCount()
{
    return static_cast<int>(StatusField("Threads"));
}

double HeapInUseMb()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}
