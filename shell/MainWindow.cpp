/*
 * Builds the whole main window once, at start-up, on the UI thread. BuildMainWindow runs the
 * smaller builders in order: pages and the player panel's box first, then the controls placed
 * inside them, then the caption buttons and the base caption. The audio engine, the first channel
 * page and the server-script workers are left to run after the first paint. The controls filled in
 * here are the globals of MainWindowControls. The state this file sets is HotRankMode,
 * ChannelPage, StationIdle and BaseCaption, and later handlers read it.
 */
#include "shell/MainWindow.h"

#include "common/AfterFirstPaint.h"
#include "common/DelayPumping.h"
#include "common/Threads.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "service/ChannelPage.h"
#include "service/ListPage.h"
#include "shell/AppGlobals.h"
#include "shell/CaptionButtons.h"
#include "shell/FirstStartSetup.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "shell/MainWindowState.h"
#include "shell/ProgramPictures.h"
#include "shell/ServerScript.h"
#include "shell/ServerScriptUi.h"
#include "shell/Settings.h"
#include "shell/SettingsMenu.h"
#include "shell/TrayMenu.h"

namespace {

constexpr Argb Black = 0xFF000000;

// Ring colours of the round pictures that react to the mouse: white, blue on hover.
void CreateRoundButton(NewObj& control, ToolkitParent parent, int x, int y, int size, const std::string& picture)
{
    control.Create(parent, x, y, size, size, picture, OpaqueWhite, ToArgb(0xFF8800), OpaqueWhite);
}

// This style is shared by the channel paging labels and the info page's labels: black text with
// HorzAlignMode 1. The player panel's own labels set that mode to 0 instead.
LabelStyle CentredBlack()
{
    LabelStyle style;
    style.crText = Black;
    style.HorzAlignMode = 1;
    return style;
}

} // namespace

void BuildHotListTabs()
{
    // These sizes are read once. Every later page is placed from them or from page 1's 380 x 325,
    // so the builder expects the window to be sized already.
    const int windowWidth = MainWindow.Width();
    const int windowHeight = MainWindow.Height();
    Page& channels = MainPages[1];
    channels.Create(MainWindow, 0, 40, 380, 325, true);
    // Page 4 is created as a child of page 1 and covers all of it, at 0,0 with page 1's width and
    // height.
    MainPages[4].Create(channels, 0, 0, channels.Width(), channels.Height(), false);
    // Page 2 is made windowHeight + 55 high, so it reaches below the window's bottom edge.
    MainPages[2].Create(MainWindow, 0, 65, windowWidth, windowHeight + 55, false);

    GroupBoxStyle panel;
    panel.crBackground = OpaqueWhite;
    panel.rdBorder = 10;
    panel.szBorder = 0;
    PlayerPanel.Create(MainWindow, 0, 0, 0, 70, {}, panel);
    PlayerPanel.Alp(60);

    MainPages[3].Create(MainWindow, 5, 30, windowWidth, 50, true);
    // The height comes to page 1's 325 - 30 + 35 = 330.
    MainPages[5].Create(MainWindow, 0, 60, channels.Width(), channels.Height() - 30 + 35, false);
    Page& tabs = MainPages[6];
    tabs.Create(MainWindow, 0, 60, windowWidth, 40, true);

    // Each tab starts 5 pixels right of the previous tab's right edge, at x 7, 7 + w + 5 and so
    // on. The first tab's width comes from page 6, while the other two take theirs from page 5
    // (380 / 3 - 10 = 116).
    DailyHotButton.Create(tabs, 7, 5, tabs.Width() / 3 - 10, 35, "热门日榜");
    WeeklyHotButton.Create(tabs, DailyHotButton.Left() + DailyHotButton.Width() + 5, 5, MainPages[5].Width() / 3 - 10,
                           35, "热门周榜");
    MonthlyHotButton.Create(tabs, WeeklyHotButton.Left() + WeeklyHotButton.Width() + 5, 5,
                            MainPages[5].Width() / 3 - 10, 35, "热门月榜");
    // No chart is on show until one of the three tabs is clicked.
    HotRankMode = 0;
}

void BuildToolbar()
{
    Page& toolbar = MainPages[3];
    EditStyle idStyle;
    idStyle.crText = ToArgb(0x808080);
    // Together with the digits-only input, this caps the id at 8 digits, at most 99999999.
    idStyle.LimitLen = 8;
    idStyle.InputType = EditInputType::Digits;
    SongIdEdit.Create(toolbar, 10, 0, 60, 25, "音乐ID", idStyle);
    FetchByIdButton.Create(toolbar, 80, 0, 50, 30, "获取");
    ListToggleButton.Create(toolbar, 140, 0, 60, 30, "播放列表");
    NextSongButton.Create(toolbar, 210, 0, 80, 30, "随便听听");
    DownloadButton.Create(toolbar, 300, 0, 60, 30, "下载");
    // The Download button starts disabled, and nothing in this file enables it.
    DownloadButton.Disable(true);
}

void BuildPlayerPanel()
{
    CreateRoundButton(CoverImage, PlayerPanel, 8, 4, 50, ProgramIconPicture());
    CoverImage.Tips("点击查看详情");

    LabelStyle left;
    left.HorzAlignMode = 0;
    TitleLabel.Create(PlayerPanel, 65, 10, 120, 20, "「lumo流萤」", left);
    StatusLabel.Create(PlayerPanel, 65, 30, 120, 20, "颠覆你的听觉体验", left);

    // Thumb pictures 1, 2 and 3 are the normal, hover and pressed states, and the slider starts at
    // position 0.0.
    ProgressSlider.Create(PlayerPanel, 220, 11, 152, 10, SliderBackgroundPicture(), {5, 5, 5, 5}, SliderThumbPicture(1),
                          SliderThumbPicture(2), SliderThumbPicture(3), 0.0f);

    ScrollBarStyle volume;
    volume.MinPos = 0;
    volume.MaxPos = 100;
    volume.ViewPos = 10;
    volume.bFlags = 1;
    VolumeBar.Create(PlayerPanel, 302, 38, 60, 10, volume);
    // The saved volume is read from "音量". Without a saved value it is 100, the top of the bar's 0
    // to 100 range.
    VolumeBar.Pos(ReadSettingInt("音量", "100"));

    // The time of a stream still opening, "00:0-1/00:0-1", is wider than the label's 72 pixels.
    LabelStyle time;
    time.FitWidth = true;
    TimeLabel.Create(PlayerPanel, 222, 34, 72, 20, "00:00/00:00", time);
    CollectButton.Create(PlayerPanel, 185, 9, 35, 25, "收藏");
    // The Collect and Play buttons start disabled, like Download.
    CollectButton.Disable(true);
    PlayPauseButton.Create(PlayerPanel, 185, 32, 35, 25, "播放");
    PlayPauseButton.Disable(true);
}

void BuildInfoPanel()
{
    GroupBoxStyle box;
    box.crText = Black;
    box.Align = 1;
    box.crBorder = ToArgb(0xFFFFFF);
    box.szBorder = 2;
    box.rdBorder = 10;
    // The box is 20 pixels narrower than page 2 and 305 high. The description edit at y 115 + 180
    // = 295 ends inside it.
    InfoPanel.Create(MainPages[2], 5, 1, MainPages[2].Width() - 20, 305, "「lumo流萤」", box);

    InfoCover.Create(InfoPanel, 25, 22, 80, 80, ProgramIconPicture(), OpaqueWhite, OpaqueWhite, OpaqueWhite);

    LabelStyle title = CentredBlack();
    title.crShadow = ToArgb(0x808080);
    InfoTitleLabel.Create(InfoPanel, 105, 30, 240, 30, "发现前所未有的好听音乐", title);
    InfoUploaderLabel.Create(InfoPanel, 105, 60, 240, 30, "颠覆你的听觉体验", CentredBlack());

    EditStyle desc;
    desc.Multiline = true;
    desc.Scroll = 2;
    desc.InputType = EditInputType::ReadOnly;
    desc.bRich = true;
    InfoDescEdit.Create(InfoPanel, 15, 115, InfoPanel.Width() - 20, 180, {}, desc);
}

void BuildChannelNav()
{
    Page& channels = MainPages[1];
    CreateRoundButton(PrevPageButton, channels, 200, 245, 60, PreviousPagePicture());
    PrevPageButton.Tips("上一页");
    // The Previous button starts disabled because the channel page count begins at 1, as set
    // below.
    PrevPageButton.Disable(true);
    PrevPageLabel.Create(channels, 197, 285, 66, 60, "上一页", CentredBlack());
    PrevPageLabel.Tips("上一页");

    CreateRoundButton(NextPageButton, channels, 290, 245, 60, NextPagePicture());
    NextPageButton.Tips("下一页");
    NextPageLabel.Create(channels, 287, 285, 66, 60, "下一页", CentredBlack());
    NextPageLabel.Tips("下一页");

    PrevPageButton.BindClick(Continuing(PreviousChannelPage));
    NextPageButton.BindClick(Continuing(NextChannelPage));
    // Starts at 1, the first page, matching the initial value kept in MainWindowState.
    ChannelPage = 1;
}

void BuildMainWindow()
{
    // The caption's window icon; the taskbar takes the same picture.
    MainWindow.SetIcon(ProgramIconPicture());

    // This builder must run first, because every later builder puts its controls on MainPages or
    // PlayerPanel, which are created here.
    BuildHotListTabs();
    DelayPumping(10);
    BuildToolbar();
    BuildPlayerPanel();
    // The audio engine is started only after the window has first been drawn, so its set-up does
    // not hold back the first paint.
    AfterFirstPaint(InitAudioEngine);
    BuildInfoPanel();
    BuildChannelNav();
    BuildListPage();
    BuildSettingsMenu();
    SetupTrayIcon();
    // StationIdle is set to 1 before LoadChannelPage starts, so the tiles it loads can start a
    // station when clicked.
    StationIdle = 1;
    StartThreadAfterFirstPaint(LoadChannelPage);

    WithCaptionButton(SkinButton, CaptionButton::Skn, [](SysButton& button) {
        button.Tips("点击换肤");
        button.BindClick(Continuing(CycleBackground));
    });
    WithCaptionButton(CloseButton, CaptionButton::Close,
                      [](SysButton& button) { button.BindClick([] { return OnCloseButton(); }); });
    SetReportTooltip(AboutText);

    // The title is stored before any worker thread is started.
    BaseCaption.Set(MainWindow.Title());
    StartThreadAfterFirstPaint(CheckForUpdate);
    StartThreadAfterFirstPaint(FirstStartSetup);
}
