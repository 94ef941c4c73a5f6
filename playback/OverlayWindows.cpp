/*
 * Builds the band, the tip and the lyrics window on the UI thread, keeping their handles and the
 * primary screen's size in atomics that workers read. BuildOverlayWindows runs first: it records
 * the screen size, then creates the windows, taking the band's visibility and the tip's top from
 * the settings. CreateOverlayWindows then runs the loops until the tip and the band close.
 * ShowNowPlayingToast runs on a worker and changes the tip only through WorkerStep, ending at the
 * first refused step; SaveToastTop stores the tip's top after a drag.
 */
#include "playback/OverlayWindows.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "common/DelayPumping.h"
#include "common/ModalLoop.h"
#include "common/NewObj.h"
#include "common/UiThread.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/LyricRenderer.h"
#include "playback/LyricsLineWindow.h"
#include "playback/PlayState.h"
#include "playback/ToastSlide.h"
#include "shell/AppGlobals.h"
#include "shell/ProgramPictures.h"
#include "shell/Settings.h"

std::atomic<WindowHandle> BulletHwnd{0};
ToolkitWindow BulletWindow;
std::atomic<WindowHandle> ToastHwnd{0};
ToolkitWindow ToastWindow;
NewObj ToastCover;
Label ToastLabels[2];
SharedValue<ThreadHandle> ToastThread;
std::atomic<WindowHandle> LyricsHwnd{0};
std::atomic<int> ScreenWidth{1280};
std::atomic<int> ScreenHeight{800};

namespace {

constexpr int ToastWidth = 260;
constexpr int ToastHeight = 80;

LyricsLineWindow* LyricsWindow = nullptr;

void TrackPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    ScreenWidth = screen->geometry().width();
    ScreenHeight = screen->geometry().height();
    // The geometry handler is connected only once, to the screen that was primary at the first
    // call, even if this runs again.
    static bool connected = false;
    if (!connected) {
        connected = true;
        QObject::connect(screen, &QScreen::geometryChanged, [](const QRect& geometry) {
            ScreenWidth = geometry.width();
            ScreenHeight = geometry.height();
        });
    }
}

// The band lies over the desktop without taking a single click.
void MakeBandClickThrough(WindowHandle band)
{
    QWidget* widget = WidgetOfHandle(band);
    if (!widget)
        return;
    widget->setWindowFlag(Qt::WindowTransparentForInput, true);
    widget->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    // winId forces the native window to exist now, so that MakeClickThrough finds a window handle
    // instead of returning early.
    widget->winId();
    MakeClickThrough(widget);
}

// A saved top the screen no longer reaches puts the tip back at the screen's edge.
int ToastTopOnScreen(int top)
{
    // With an 800-pixel screen and an 80-pixel tip the lowest top is 720: a saved 900 becomes 720
    // and a negative top 0. The max with 0 keeps clamp's bounds in order when the screen is
    // shorter than the tip.
    const int lowest = std::max(0, ScreenHeight.load() - ToastHeight);
    return std::clamp(top, 0, lowest);
}

// Waits one slide step; false once the tip's worker has been stopped.
bool SlideTo(int x)
{
    // DelayPumping waits about 10 ms per slide step before the move.
    DelayPumping(10);
    return WorkerStep([x] { ToastWindow.Left(x); });
}

} // namespace

void OnLyricsWindowCreated()
{
    // Nothing is registered before the window exists.
    if (LyricsWindow)
        LyricsHwnd = RegisterWindowHandle(LyricsWindow);
}

void BuildOverlayWindows()
{
    TrackPrimaryScreen();
    const int screenWidth = ScreenWidth.load();
    const int screenHeight = ScreenHeight.load();

    // The band along the top: transparent, above everything, clicks pass through.
    BulletHwnd =
        CreateHostWindow({.y = 1, .width = screenWidth - 300, .height = 150, .toolWindow = true, .topmost = true});
    BulletWindow.BindWindow(
        BulletHwnd,
        {.captionbtn = 0, .crbackground = OpaqueWhite, .alp = 0, .rectround = 20, .dragByBackground = false});
    MakeBandClickThrough(BulletHwnd);
    BulletWindow.Show();
    // A missing setting reads as "1", and any nonzero value turns the band on.
    BulletsOn = ReadSettingInt("弹幕", "1") != 0 ? 1 : 0;
    BulletWindow.Visible(BulletsOn == 1);

    const int savedTop = ReadSettingInt("提示顶边", "0");
    // A saved 0 counts as no saved top: the tip then sits 160 pixels above the bottom, 640 on an
    // 800-pixel screen.
    ToastTop = savedTop != 0 ? ToastTopOnScreen(savedTop) : screenHeight - 160;

    // The tip: just off the right edge, hidden between animations; it can be dragged.
    ToastHwnd = CreateHostWindow({.x = screenWidth,
                                  .y = ToastTop.load(),
                                  .width = ToastWidth,
                                  .height = ToastHeight,
                                  .toolWindow = true,
                                  .topmost = true});
    ToastWindow.BindWindow(ToastHwnd,
                           {.captionbtn = 0, .crbackground = OpaqueWhite, .rectround = 20, .dragByBackground = true});
    if (QWidget* tip = WidgetOfHandle(ToastHwnd))
        tip->setAttribute(Qt::WA_ShowWithoutActivating);
    ToastWindow.Show();
    // The tip is shown once so that it exists, then hidden until a song starts.
    ToastWindow.Visible(false);
    ToastCover.Create(ToastWindow, 20, 10, 50, 50, ProgramIconPicture());
    // Dark texts: the tip's background is white.
    ToastLabels[0].Create(ToastWindow, 80, 2, 80, 40, "当前歌曲",
                          {.crText = 0xFF6B7785, .FontSize = 12, .FontStyle = 1});
    ToastLabels[1].Create(
        ToastWindow, 80, 33, 160, 40, "",
        {.crText = 0xFF1F2933, .FontSize = 12, .FontStyle = 0, .HorzAlignMode = 0, .AutoCutLine = true});
    // Every move of the tip goes through SaveToastTop, which writes only a changed top.
    ToastWindow.BindMove([] {
        SaveToastTop();
        return 0;
    });

    // The lyrics line near the bottom, drawn empty so that it is a transparent surface.
    LyricsWindow = new LyricsLineWindow();
    LyricsWindow->move(50, 50);
    OnLyricsWindowCreated();
    // The line sits 110 pixels above the bottom: 690 on an 800-pixel screen.
    LyricsWindow->move(50, screenHeight - 110);
    DrawLyricLine(LyricsHwnd, 50, "", 50, "黑体", 65251, 45363);
}

void CreateOverlayWindows()
{
    BuildOverlayWindows();
    // Returns only after the tip's loop and then the band's loop have ended.
    RunModalLoop(ToastHwnd);
    RunModalLoop(BulletHwnd);
}

void ShowNowPlayingToast()
{
    // The tip is first placed 300 pixels past the right edge, off screen, with the current title;
    // a refused step means a stop, and nothing is shown.
    if (!WorkerStep([] {
            ToastWindow.Left(ScreenWidth.load() + 300);
            ToastLabels[1].Text(CurrentTitle.Get());
            ToastWindow.Visible(true);
        }))
        return;
    for (int x : ToastSlideInPositions(ScreenWidth.load(), ToastWindow.Width()))
        if (!SlideTo(x))
            return;
    // A stop during the 3-second rest is noticed at the next slide step.
    DelayPumping(3000);
    for (int x : ToastSlideOutPositions(ScreenWidth.load(), ToastWindow.Width()))
        if (!SlideTo(x))
            return;
    // Only a run that was never stopped hides the tip; a stop mid-slide leaves it where it stands.
    WorkerStep([] { ToastWindow.Visible(false); });
}

void SaveToastTop()
{
    // The comparison skips the settings write when a move event leaves the top unchanged.
    const int top = ToastWindow.Top();
    if (top == ToastTop.load())
        return;
    ToastTop = top;
    WriteSetting("提示顶边", std::to_string(top));
}
