/*
 * Tests the settings menu against the settings it reflects and changes. Each test writes settings
 * before showing a test main window, then reads item texts, setting values and globals such as
 * BulletsOn and BackgroundIndex. The toggles and caption-button clicks are the actions under test,
 * and WaitUntil covers effects that finish in a later step. The last tests check what the close
 * and skin caption buttons do.
 */
#include "shell/SettingsMenu.h"

#include <string>
#include <vector>

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/TrayIcon.h"
#include "platform/system/WindowHandles.h"
#include "shell/AppGlobals.h"
#include "shell/Backgrounds.h"
#include "shell/CaptionButtons.h"
#include "shell/Exit.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/Settings.h"
#include "shell/TrayMenu.h"
#include "tests/support/BoxOpenMeanwhile.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/Wait.h"

namespace {

// Items are numbered from 1 to Count(), so the vector lists them in menu order and is empty when
// the menu has no items.
std::vector<std::string> ItemTexts()
{
    std::vector<std::string> texts;
    for (int i = 1; i <= SettingsMenu.Count(); ++i)
        texts.push_back(SettingsMenu.ItemText(i));
    return texts;
}

// Clicks a caption button of the main window as the listener would.
void ClickCaptionButton(int typeBit)
{
    // The button's place is filled inside the callback, and the click is made only after
    // WithCaptionButton has returned.
    ControlPlace place;
    SysButton probe;
    WithCaptionButton(probe, typeBit, [&](SysButton& button) { place = Place(button); });
    ClickPlace(place);
}

// A null setting field leaves that setting unwritten, so its default applies. texts lists the
// expected item texts in menu order, and name becomes the test's name suffix.
struct MenuCase
{
    const char* name;
    const char* bullets;
    const char* closeMode;
    const char* downloadSound;
    const char* lyrics;
    std::vector<std::string> texts;
};

class SettingsMenuItems : public testing::TestWithParam<MenuCase>
{
};

} // namespace

TEST_P(SettingsMenuItems, FollowTheSettings)
{
    const MenuCase& c = GetParam();
    // Writes only the non-null values, so the Defaults case writes nothing.
    for (auto [key, value] : {std::pair{"弹幕", c.bullets}, std::pair{"最小化", c.closeMode},
                              std::pair{"下载提示", c.downloadSound}, std::pair{"歌词", c.lyrics}})
        if (value)
            WriteSetting(key, value);
    ShowTestMainWindow();
    EXPECT_EQ(ItemTexts(), c.texts);
}

// These cases show which values make an item. In LyricsTwoHasNoItem, bullets "7" still shows the
// first text, but lyrics "2" gives no lyrics item. In the last case, "01" and "-1" give no items,
// while "abc" and "0" do.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsMenuItems,
    testing::Values(
        MenuCase{"Defaults",
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 {"点击关闭弹幕", "退出到托盘开", "下载提示音开", "点击开启歌词"}},
        MenuCase{"AllFlipped", "0", "0", "0", "1", {"点击开启弹幕", "退出到托盘关", "下载提示音关", "点击关闭歌词"}},
        MenuCase{"LyricsTwoHasNoItem", "7", "1", "1", "2", {"点击关闭弹幕", "退出到托盘开", "下载提示音开"}},
        MenuCase{"UnwrittenValuesHaveNoItems", "abc", "01", "-1", "0", {"点击开启弹幕", "点击开启歌词"}}),
    [](const testing::TestParamInfo<MenuCase>& param) { return std::string(param.param.name); });

TEST(SettingsMenu, EachToggleFlipsItsOwnItemAndSetting)
{
    WriteSetting("最小化", "x"); // no item of its own: the items after it keep their texts apart
    ShowTestMainWindow();
    // With no close-to-tray item, the download item is number 2 and the lyrics item is number 3.
    ASSERT_EQ(ItemTexts(), (std::vector<std::string>{"点击关闭弹幕", "下载提示音开", "点击开启歌词"}));

    struct Flip
    {
        void (*toggle)();
        const char* key;
        int item;
        const char* textAfter;
        const char* valueAfter;
    };
    // Each setting is toggled twice in a row, so every setting ends where it started. valueAfter
    // is the stored string expected after that one toggle.
    const Flip flips[] = {
        {ToggleBulletComments, "弹幕", 1, "点击开启弹幕", "0"},
        {ToggleBulletComments, "弹幕", 1, "点击关闭弹幕", "1"},
        {ToggleDownloadSound, "下载提示", 2, "下载提示音关", "0"},
        {ToggleDownloadSound, "下载提示", 2, "下载提示音开", "1"},
        {ToggleLyrics, "歌词", 3, "点击关闭歌词", "1"},
        {ToggleLyrics, "歌词", 3, "点击开启歌词", "0"},
    };
    for (const Flip& f : flips) {
        SCOPED_TRACE(f.textAfter);
        f.toggle();
        // The bullets' off ends in a later step.
        WaitUntil([&] { return SettingsMenu.ItemText(f.item) == f.textAfter; });
        // WaitUntil's result is not checked, so this expectation is what reports a text that never
        // arrived.
        EXPECT_EQ(SettingsMenu.ItemText(f.item), f.textAfter);
        EXPECT_EQ(ReadSetting(f.key, ""), f.valueAfter);
    }
    // After the paired flips, the globals match the starting state again.
    EXPECT_EQ(BulletsOn, 1);
    EXPECT_EQ(DownloadSoundOn, 1);
    EXPECT_EQ(LyricsOn, 0);

    ToggleCloseToTray(); // "x" is no state of its own: nothing changes
    EXPECT_EQ(ReadSetting("最小化", ""), "x");
    EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"点击关闭弹幕", "下载提示音开", "点击开启歌词"}));
}

// A box opened before the bullets' off is done has a loop of its own: the band goes and the
// setting is written while the box is still open.
TEST(SettingsMenu, ABoxOpenedDuringTheBulletsOffDoesNotHoldItBack)
{
    ShowTestMainWindow();
    ASSERT_EQ(BulletsOn, 1);
    // Passes only if the condition becomes true while the box opened during ToggleBulletComments
    // is still open.
    EXPECT_TRUE(HappensWhileABoxIsOpen(
        ToggleBulletComments,
        [] { return BulletsOn == 0 && ReadSetting("弹幕", "") == "0" && SettingsMenu.ItemText(1) == "点击开启弹幕"; },
        5))
        << "the bullets' off waited for the box to close";
}

TEST(SettingsMenu, CloseToTrayTogglesBetweenHideAndExit)
{
    ShowTestMainWindow();
    ToggleCloseToTray();
    EXPECT_EQ(SettingsMenu.ItemText(2), "退出到托盘关");
    EXPECT_EQ(ReadSetting("最小化", ""), "0");
    ToggleCloseToTray();
    EXPECT_EQ(SettingsMenu.ItemText(2), "退出到托盘开");
    EXPECT_EQ(ReadSetting("最小化", ""), "1");
}

TEST(SettingsMenu, CloseButtonHidesWhenSetToTheTray)
{
    WriteSetting("最小化", "1");
    ShowTestMainWindow();
    ClickCaptionButton(CaptionButton::Close);
    QWidget* window = WidgetOfHandle(MainHwnd);
    // The window still has its widget after the click, so the button itself did not destroy it.
    ASSERT_NE(window, nullptr); // not closed by the button's own action
    // Offscreen there is no notification area: the window is minimised, never hidden out of
    // reach. (With one, it hides.)
    if (TrayIcon::TrayAvailable()) {
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    } else {
        EXPECT_TRUE(WaitUntil([&] { return window->isMinimized(); }));
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(WidgetOfHandle(MainHwnd) != nullptr);
    EXPECT_FALSE(ExitBegun());
    // Hiding or minimising keeps the tray icon added, and no exit has begun.
    EXPECT_TRUE(Tray.IsAdded());
}

TEST(SettingsMenu, CloseButtonExitsWhenSetToExit)
{
    WriteSetting("最小化", "0");
    ShowTestMainWindow();
    ClickCaptionButton(CaptionButton::Close);
    // With "0", the click begins the exit at once and removes the tray icon. The handle stops
    // being a window within the longer 3000 wait.
    EXPECT_TRUE(ExitBegun());
    EXPECT_FALSE(Tray.IsAdded());
    EXPECT_TRUE(WaitUntil([] { return !IsWindow(MainHwnd); }, 3000));
}

TEST(SettingsMenu, FiveSkinClicksWalkThroughTheBackgroundsBackToTheFirst)
{
    WriteSetting("背景", "0");
    ShowTestMainWindow();
    // Starting from 0, the clicks go to 1, 2, 3 and 4, and the fifth wraps back to 0.
    for (int expected : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(expected);
        ClickCaptionButton(CaptionButton::Skn);
        EXPECT_EQ(BackgroundIndex, expected);
        const std::string picture = BackgroundImage.Get();
        EXPECT_FALSE(picture.empty());
        EXPECT_EQ(picture, BuiltInBackground(expected));
        // The setting stores the new index as decimal text, so it is written on every click.
        EXPECT_EQ(ReadSetting("背景", ""), std::to_string(expected));
    }
}
