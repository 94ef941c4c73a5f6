/*
 * Holds the main window's event handlers and the function that binds them. Caption-button clicks
 * cycle the background or hide or close the program, following the settings. WireMainWindowEvents
 * connects each control of MainWindowControls, and those of the list and search pages, to a
 * handler. Most of these handlers are wrapped by Continuing.
 */
#include "shell/MainWindowEvents.h"

#include <string>

#include <QWidget>

#include "common/Threads.h"
#include "common/TrayIcon.h"
#include "platform/system/WindowRoutines.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/Player.h"
#include "playback/SongDownload.h"
#include "service/Collection.h"
#include "service/HotCharts.h"
#include "service/ListPageBindings.h"
#include "service/ListPageControls.h"
#include "service/Login.h"
#include "service/PlayById.h"
#include "service/Search.h"
#include "shell/AppGlobals.h"
#include "shell/Backgrounds.h"
#include "shell/Exit.h"
#include "shell/MainWindowControls.h"
#include "shell/Settings.h"
#include "shell/TrayMenu.h"

void CycleBackground()
{
    int index = BackgroundIndex + 1;
    // The index wraps around the five backgrounds: from 4 it becomes 5 and then 0, and from 2 it
    // becomes 3.
    if (index > 4)
        index = 0;
    BackgroundIndex = index;
    // This check fails only when BackgroundIndex held a negative value. In that case the old
    // picture is set again, but the new index is still saved below.
    if (index >= 0 && index <= 4)
        BackgroundImage.Set(BuiltInBackground(index));
    MainWindow.SetBackground(BackgroundImage.Get());
    WriteSetting("背景", std::to_string(index));
}

int OnCloseButton()
{
    // When "最小化" has never been saved it reads as "1", so by default the window is hidden rather
    // than the program ended.
    const std::string mode = ReadSetting("最小化", "1");
    if (mode == "0")
        ExitProgram();
    else if (mode == "1")
        HideMainWindow();
    return 1;
}

void HideMainWindow()
{
    // The window is hidden only when our tray icon is added and the desktop offers a tray.
    // Otherwise hiding would leave no way back to it.
    if (Tray.IsAdded() && TrayIcon::TrayAvailable()) {
        SetWindowVisible(MainHwnd, false);
        return;
    }
    // Nothing happens if the handle does not map to a widget.
    if (QWidget* window = WidgetOfHandle(MainHwnd))
        window->showMinimized();
}

void WireMainWindowEvents()
{
    // 1: the close of the main window cleans up and never cancels the close.
    MainWindow.BindClose(Continuing(CleanUpBeforeExit));
    VolumeBar.BindLButtonUp(Continuing(OnVolumeChanged));
    ProgressSlider.BindLButtonUp(Continuing(OnSeek));
    NextSongButton.BindClick(Continuing(StartNextSongThread));
    PlayPauseButton.BindClick(Continuing(TogglePlayPause));
    SongIdEdit.BindSetFocus(Continuing(ClearSongIdPlaceholder));
    SongIdEdit.BindKillFocus(Continuing(RestoreSongIdPlaceholder));
    FetchByIdButton.BindClick(Continuing(OnPlayByIdClick));
    // 27-29: the hot charts.
    DailyHotButton.BindClick(Continuing([] { StartHotRanking(ChartPeriod::Daily); }));
    WeeklyHotButton.BindClick(Continuing([] { StartHotRanking(ChartPeriod::Weekly); }));
    MonthlyHotButton.BindClick(Continuing([] { StartHotRanking(ChartPeriod::Monthly); }));
    DownloadButton.BindClick(Continuing(StartDownloadThread));
    // 17: the player's "收藏".
    CollectButton.BindClick(Continuing([] { StartThread(CollectCurrentSong); }));
    // 9, 11-16, 18, 19, 21, 22: the page switches and the list page's lists.
    BindListPageEvents();
    // 20: the login button.
    LoginButton.BindClick(Continuing(Login));
    // 23-26: the search row.
    SearchEdit.BindSetFocus(Continuing(OnSearchEditFocus));
    // Gaining and losing focus both go to the same handler.
    SearchEdit.BindKillFocus(Continuing(OnSearchEditFocus));
    SearchButton.BindClick(Continuing(StartSearch));
    MoreResultsButton.BindClick(Continuing(SearchNextPage));
}
