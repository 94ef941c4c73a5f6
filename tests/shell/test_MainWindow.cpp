#include "shell/MainWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/toolkit/boxes/PopupMenu.h"
#include "platform/toolkit/look/ToArgb.h"
#include "shell/AppGlobals.h"
#include "shell/CaptionButtons.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/ServerScript.h"
#include "shell/Settings.h"
#include "shell/SettingsMenu.h"
#include "shell/TrayMenu.h"
#include "service/ChannelTiles.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/ProgramIconCheck.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

std::string CaptionTip(int typeBit)
{
    std::string tip;
    SysButton probe;
    WithCaptionButton(probe, typeBit, [&](SysButton& button) { tip = button.Tips(); });
    return tip;
}

} // namespace

TEST(MainWindow, BuildsPagesControlsAndStatesOfTheStart)
{
    // The update check's worker rewrites the Report tip once the server script answers: the
    // script holds its answers here, so the tip read below is the one the build gives.
    FakeService script;
    const int port = script.StartWithAllRoutes(0);
    ASSERT_NE(port, 0);
    script.SetFailure("/lumo.php", FakeFailure::Slow, 60000);
    setenv("LUMO_SCRIPT_HOST", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    BindTestMainWindow();
    BuildMainWindow();
    ASSERT_TRUE(script.WaitForRequests("/lumo.php", 1, 5000)) << "the update check asks the script";

    for (int page : {1, 3, 6})
        EXPECT_TRUE(MainPages[page].Visible()) << "page " << page;
    for (int page : {2, 4, 5})
        EXPECT_FALSE(MainPages[page].Visible()) << "page " << page;

    EXPECT_TRUE(DownloadButton.Disable());
    EXPECT_TRUE(CollectButton.Disable());
    EXPECT_TRUE(PlayPauseButton.Disable());
    EXPECT_TRUE(PrevPageButton.Disable());
    EXPECT_FALSE(NextPageButton.Disable());
    EXPECT_FALSE(NextSongButton.Disable());

    EXPECT_EQ(SongIdEdit.Text(), "音乐ID");
    EXPECT_EQ(SongIdEdit.TextColor(), ToArgb(0x808080));
    EXPECT_EQ(VolumeBar.Pos(), 100); // "音量" missing: its default

    EXPECT_EQ(HotRankMode, 0);
    EXPECT_EQ(ChannelPage, 1);
    EXPECT_EQ(StationIdle, 1);
    EXPECT_EQ(BaseCaption.Get(), "LUMO流萤");
    EXPECT_EQ(CaptionTip(CaptionButton::Skn), "点击换肤");
    EXPECT_EQ(CaptionTip(CaptionButton::Report), std::string(AboutText));
    EXPECT_EQ(CaptionTip(CaptionButton::Setting), "设置");
    EXPECT_EQ(SettingsMenu.Count(), 4);
    EXPECT_TRUE(Tray.IsAdded());

    // The window carries the program icon for the taskbar and the window switcher.
    EXPECT_TRUE(WaitUntil([] { return IsProgramIcon(MainWindow.Widget()->windowIcon()); }, 2000));
}

TEST(MainWindow, ComputedPlacesFollowTheWindowAndPageSizes)
{
    BindTestMainWindow();
    BuildMainWindow();
    struct Place
    {
        const char* name;
        const BaseControl& control;
        int x, y, width, height;
    };
    const Place places[] = {
        {"page 2", MainPages[2], 0, 65, 380, 305},    {"page 4", MainPages[4], 0, 0, 380, 325},
        {"page 5", MainPages[5], 0, 60, 380, 330},    {"daily", DailyHotButton, 7, 5, 116, 35},
        {"weekly", WeeklyHotButton, 128, 5, 116, 35}, {"monthly", MonthlyHotButton, 249, 5, 116, 35},
        {"info panel", InfoPanel, 5, 1, 360, 305},    {"description", InfoDescEdit, 15, 115, 340, 180},
        {"volume", VolumeBar, 302, 38, 60, 10},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.control.Left(), p.x);
        EXPECT_EQ(p.control.Top(), p.y);
        EXPECT_EQ(p.control.Width(), p.width);
        EXPECT_EQ(p.control.Height(), p.height);
    }
    EXPECT_EQ(ProgressSlider.Height(), 20); // the slider adds 10 to the height it is given
}

TEST(MainWindow, SongIdEditTakesAtMostEightDigits)
{
    BindTestMainWindow();
    BuildMainWindow();
    EXPECT_EQ(SongIdEdit.LimitLen(), 8);
    SongIdEdit.Text("");
    ASSERT_TRUE(WaitUntil([] { return SongIdEdit.Widget() != nullptr; }));
    MainWindow.Show();
    QWidget* edit = SongIdEdit.Widget();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12a34b567890"));
    EXPECT_TRUE(WaitUntil([] { return SongIdEdit.Text() == "12345678"; })) << SongIdEdit.Text();
}

// The window opens holding the keyboard focus itself: Space presses no button, and clicks on the
// cover and on "播放列表" leave the song-id edit's hint alone. Only a click into the edit takes it.
TEST(MainWindow, ButtonsTakeNoFocusAndTheIdEditKeepsItsHintUntilClicked)
{
    BindTestMainWindow();
    BuildMainWindow();
    WireMainWindowEvents();
    int presses = 0;
    for (BaseControl* button : std::initializer_list<BaseControl*>{&DailyHotButton, &WeeklyHotButton, &MonthlyHotButton,
                                                                   &FetchByIdButton, &NextSongButton})
        button->BindClick([&] { return ++presses, 1; });
    MainWindow.Show(WindowEffect::FadeRise);
    QWidget* window = MainWindow.Widget();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(WaitUntil([] { return SongIdEdit.Widget() && IsBuilt(CoverImage) && IsBuilt(ListToggleButton); }));
    EXPECT_EQ(QApplication::focusWidget(), window);

    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(presses, 0);

    // The player bar as the channel page places it; clicks come through the window system.
    MainWindow.Height(450);
    PlayerPanel.Move(0, 380, 380, 70);
    ASSERT_TRUE(WaitUntil([&] { return window->height() == 450 && IsShown(CoverImage); }));
    for (BaseControl* clicked :
         std::initializer_list<BaseControl*>{&CoverImage, &ListToggleButton, &ListToggleButton}) {
        ClickControl(*clicked);
        PumpFor(20);
        EXPECT_NE(QApplication::focusWidget(), SongIdEdit.Widget());
        EXPECT_EQ(SongIdEdit.Text(), "音乐ID");
    }

    QWidget* edit = SongIdEdit.Widget();
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(SongIdEdit.Text(), "");
}

// The first channel page asks for the full height while the window opens: the window's real
// geometry ends as stored, 450 high with the player bar inside it.
TEST(MainWindow, TheFirstPageSizesTheOpeningWindow)
{
    FakeService fake;
    ASSERT_NE(StartFakeForAllHosts(fake), 0);
    BindTestMainWindow();
    BuildMainWindow(); // starts the first page's loader
    WireMainWindowEvents();
    // The loader asks for the full height before the window opens, as under load: the UI thread
    // does not look at its queue meanwhile, so the change is still on its way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (MainWindow.Height() != 450 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(MainWindow.Height(), 450);
    MainWindow.Show(WindowEffect::FadeRise);
    QWidget* window = MainWindow.Widget();
    ASSERT_TRUE(WaitUntil(
        [] { return !ChannelTiles[1].Flags().empty() && IsBuilt(PlayerPanel) && Place(PlayerPanel).rect.y() == 380; },
        8000));
    PumpFor(50);
    EXPECT_EQ(window->geometry(), QRect(MainWindow.Left(), MainWindow.Top(), MainWindow.Width(), MainWindow.Height()));
    EXPECT_EQ(window->height(), 450);
    EXPECT_EQ(window->windowHandle()->geometry(), window->geometry());
    const QRect panel = Place(PlayerPanel).rect;
    EXPECT_TRUE(window->rect().contains(panel)) << panel.y() << " + " << panel.height();
}

class VolumeSetting : public testing::TestWithParam<std::pair<const char*, int>>
{
};

TEST_P(VolumeSetting, PutsTheVolumeBar)
{
    WriteSetting("音量", GetParam().first);
    BindTestMainWindow();
    BuildMainWindow();
    EXPECT_EQ(VolumeBar.Pos(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Values, VolumeSetting,
                         testing::Values(std::pair{"35", 35}, std::pair{"abc", 0}, std::pair{"0", 0}),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST(MainWindow, AWindowWithoutTheShellsCaptionButtonsBuildsTheRest)
{
    BindTestMainWindow(1 | 2 | 4 | 16); // no Skn, Report or Setting
    BuildMainWindow();
    EXPECT_EQ(SettingsMenu.Count(), 0);
    EXPECT_EQ(DownloadSoundOn, 0);
    EXPECT_EQ(LyricsOn, 0);
    EXPECT_EQ(CaptionTip(CaptionButton::Report), "");
    EXPECT_TRUE(MainPages[1].Visible());
    EXPECT_EQ(TrayMenu.Count(), 5);
}

// The time of a stream still opening is wider than the time label at the label's font: it is
// drawn whole, its last character clear of the label's right edge.
TEST(MainWindow, TheTimeLabelShowsItsWholeText)
{
    ShowTestMainWindow();
    auto shown = [](const char* text) {
        TimeLabel.Text(text);
        QImage image;
        WaitUntil([&] {
            image = GrabControl(TimeLabel);
            return !image.isNull();
        });
        PumpFor(50);
        return GrabControl(TimeLabel).convertToFormat(QImage::Format_RGB32);
    };
    const QImage empty = shown("");
    for (const char* text : {"00:0-1/00:0-1", "00:00/00:00", "59:59/59:59"}) {
        SCOPED_TRACE(text);
        const QImage image = shown(text);
        ASSERT_EQ(image.size(), empty.size());
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != empty.pixel(x, y))
                    right = std::max(right, x);
        ASSERT_GE(right, image.width() / 2) << "no text drawn";
        EXPECT_LE(right, image.width() - 2) << "the text runs into the label's edge";
    }
}
