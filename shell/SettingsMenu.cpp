/*
 * Builds the Setting caption button's popup menu from stored settings and flips one setting per
 * click. BuildSettingsMenu reads the settings, binds the button and adds the toggle items, keeping
 * each item's position. Each toggle writes its setting and renames only its own item through
 * Rename. Bullets, download sound and lyrics keep their state in the globals BulletsOn,
 * DownloadSoundOn and LyricsOn, while close-to-tray reads its setting anew on every click.
 */
#include "shell/SettingsMenu.h"

#include <string>

#include "common/Threads.h"
#include "common/WhenDone.h"
#include "common/WindowTimers.h"
#include "platform/system/WindowRoutines.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/BulletComments.h"
#include "playback/LyricRenderer.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/CaptionButtons.h"
#include "shell/Settings.h"
#include "shell/TimerNames.h"

PopupMenu SettingsMenu;

namespace {

// The position of each toggle's item, 0 when its setting gave it none. A toggle renames only
// its own item, so a missing neighbour never shifts the texts.
int BulletsItem = 0;
int CloseToTrayItem = 0;
int DownloadSoundItem = 0;
int LyricsItem = 0;

// The click runs the toggle and gives 0; the position returned here is what Rename later uses.
int AddToggle(const char* text, void (*toggle)())
{
    return SettingsMenu.AddItem(text, {}, MenuItemState::Normal, [toggle] {
        toggle();
        return 0;
    });
}

// Position 0 marks an item that was never added, so nothing is renamed.
void Rename(int item, const char* text)
{
    if (item != 0)
        SettingsMenu.ItemText(item, text);
}

} // namespace

void BuildSettingsMenu()
{
    const std::string closeMode = ReadSetting("最小化", "1");
    WithCaptionButton(SettingsButton, CaptionButton::Setting, [&](SysButton& button) {
        button.BindClick([] {
            ShowSettingsMenu();
            return 0;
        });
        button.Tips("设置");

        // The bullet item is always added, and any nonzero value reads as on; the other three
        // items are added only for "1" or "0".
        BulletsItem =
            AddToggle(ReadSettingInt("弹幕", "1") != 0 ? "点击关闭弹幕" : "点击开启弹幕", ToggleBulletComments);
        if (closeMode == "1")
            CloseToTrayItem = AddToggle("退出到托盘开", ToggleCloseToTray);
        else if (closeMode == "0")
            CloseToTrayItem = AddToggle("退出到托盘关", ToggleCloseToTray);

        // Kept in the global so that each toggle flips from the state the menu was built with.
        DownloadSoundOn = ReadSettingInt("下载提示", "1");
        if (DownloadSoundOn == 1)
            DownloadSoundItem = AddToggle("下载提示音开", ToggleDownloadSound);
        else if (DownloadSoundOn == 0)
            DownloadSoundItem = AddToggle("下载提示音关", ToggleDownloadSound);

        LyricsOn = ReadSettingInt("歌词", "0");
        if (LyricsOn == 1)
            LyricsItem = AddToggle("点击关闭歌词", ToggleLyrics);
        else if (LyricsOn == 0)
            LyricsItem = AddToggle("点击开启歌词", ToggleLyrics);
    });
}

void ShowSettingsMenu()
{
    WithCaptionButton(SettingsButton, CaptionButton::Setting,
                      [](SysButton& button) { button.ShowMenuAt(SettingsMenu); });
}

void ToggleBulletComments()
{
    // A BulletsOn other than 0 or 1 leaves everything as it is.
    if (BulletsOn == 0) {
        BulletsOn = 1;
        WriteSetting("弹幕", "1");
        // Comments are fetched on a worker at once only while the stream is active.
        if (Audio.IsActive(StreamHandle) == 1)
            StartThread(FetchBulletComments);
        Rename(BulletsItem, "点击关闭弹幕");
    } else if (BulletsOn == 1) {
        SetWindowVisible(BulletHwnd, false);
        StopWindowTimer(BulletHwnd, BulletScrollTimer);
        StopAvatarThreads();
        // A posted step: a box opened meanwhile must not hold the band's removal back.
        StepAfter(20, [] {
            DestroyBulletStrip();
            BulletsOn = 0;
            WriteSetting("弹幕", "0");
            Rename(BulletsItem, "点击开启弹幕");
        });
    }
}

void ToggleCloseToTray()
{
    // Read from the file on each click, since no global holds it; a value other than "1" or "0"
    // changes nothing.
    const std::string mode = ReadSetting("最小化", "1");
    if (mode == "1") {
        EnsureSettingsFolder();
        WriteSetting("最小化", "0");
        Rename(CloseToTrayItem, "退出到托盘关");
    } else if (mode == "0") {
        EnsureSettingsFolder();
        WriteSetting("最小化", "1");
        Rename(CloseToTrayItem, "退出到托盘开");
    }
}

void ToggleDownloadSound()
{
    if (DownloadSoundOn == 1) {
        DownloadSoundOn = 0;
        WriteSetting("下载提示", "0");
        Rename(DownloadSoundItem, "下载提示音关");
    } else if (DownloadSoundOn == 0) {
        DownloadSoundOn = 1;
        WriteSetting("下载提示", "1");
        Rename(DownloadSoundItem, "下载提示音开");
    }
}

void ToggleLyrics()
{
    if (LyricsOn == 1) {
        LyricsOn = 0;
        // Width of the empty line: (half its length + 1) x 50.
        DrawLyricLine(LyricsHwnd, 50, "", 50, "黑体", 0x00FEE3, 0x00B133);
        WriteSetting("歌词", "0");
        Rename(LyricsItem, "点击开启歌词");
    } else if (LyricsOn == 0) {
        LyricsOn = 1;
        WriteSetting("歌词", "1");
        Rename(LyricsItem, "点击关闭歌词");
    }
}
