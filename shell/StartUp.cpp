#include "shell/StartUp.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "common/AfterFirstPaint.h"
#include "common/ModalLoop.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "platform/toolkit/look/OwnPictures.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/OverlayWindows.h"
#include "shell/AppGlobals.h"
#include "shell/Backgrounds.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/ProgramPictures.h"
#include "shell/Settings.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/WarmUp.h"

namespace {

// No Max (the window keeps its size) and no Menu.
constexpr int MainCaptionButtons = CaptionButton::Icon | CaptionButton::Title | CaptionButton::Close |
                                   CaptionButton::Min | CaptionButton::Skn | CaptionButton::Report |
                                   CaptionButton::Setting;

// A tag rewrite or a lyrics save cut off by the end of the last run left its temporary file
// beside the song or the lyrics; no writer of this run has started yet.
void RemoveStaleProgramTemporaries()
{
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty())
        return;
    for (const char* files : {"music", "lrc"})
        RemoveStaleTemporariesIn(folder / files);
}

} // namespace

int StartUp()
{
    // 1. A copy already runs: it has been asked to come forward, and this one ends quietly.
    if (!ActivateRunningInstance())
        return 0;
    RemoveStaleSettingsTemporaries();
    RemoveStaleProgramTemporaries();

    // 2. The toolkit is a library of ours: there is no engine to load.

    // 3. The main host window: 380 x 250, frameless, centred in the work area. Every window of
    // the program shows the program icon to the taskbar unless it sets its own.
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(DecodeOwnPicture(ProgramIconPicture()))));
    MainHwnd = CreateHostWindow({.title = "LUMO流萤"});
    if (!IsWindow(MainHwnd)) {
        std::fputs("lumo: the main window cannot be made\n", stderr);
        return 1;
    }
    WriteSetting("句柄", std::to_string(MainHwnd.load()));
    // The workers that building the window starts (the sound device, the channel page, the
    // update check, ...) begin once it is on the screen, in the order they were started.
    HoldUntilFirstPaint(MainHwnd);

    // 4. Background picture, 5. lyrics font size.
    LoadBackgroundSetting();
    LyricsFontSize = ReadSettingInt("歌词字号", "30");

    // 6.
    MainWindow.BindWindow(MainHwnd,
                          {.background = BackgroundImage.Get(), .captionbtn = MainCaptionButtons, .filltype = 2});

    // 7. BuildMainWindow(): pages, controls, Audio, and the start-up workers.
    // The fonts are read while BuildMainWindow's first step waits: nothing before it draws or
    // measures a text, and the window's first texts come right after it.
    StartWarmUp();
    BuildMainWindow();

    // 8. WireMainWindowEvents(): the main window's handlers.
    WireMainWindowEvents();

    // 9.
    MainWindow.Show(WindowEffect::FadeRise);
    MainWindow.SetCloseAnimation(WindowEffect::Fade);

    // 10. CreateOverlayWindows(): the bullet band, the tip and the lyrics window; it runs the
    //     program's loop while the tip window and then the bullet window exist.
    CreateOverlayWindows();

    // 11. The main window's loop; until the overlay windows exist it carries the whole run.
    RunModalLoop(MainHwnd);

    // 12. Nothing to release: the toolkit goes with the process.
    return 0;
}
