#include "shell/TrayMenu.h"

#include <atomic>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "playback/OverlayWindows.h"
#include "shell/AppGlobals.h"
#include "shell/Exit.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/TimerNames.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/Wait.h"

namespace {

void Deliver(QSystemTrayIcon::ActivationReason reason)
{
    ASSERT_NE(Tray.NativeIcon(), nullptr);
    Q_EMIT Tray.NativeIcon()->activated(reason);
    // The tray hands its activations on queued, once its own click is done with.
    QCoreApplication::sendPostedEvents(Tray.NativeIcon(), QEvent::MetaCall);
}

} // namespace

TEST(TrayMenu, IconAndFiveItemsWithAHeading)
{
    ShowTestMainWindow();
    EXPECT_TRUE(Tray.IsAdded());
    EXPECT_EQ(Tray.Owner(), MainHwnd);
    EXPECT_EQ(Tray.Tip(), "LUMO流萤");
    EXPECT_FALSE(Tray.NativeIcon()->icon().isNull());

    ASSERT_EQ(TrayMenu.Count(), 5);
    const char* texts[] = {"LUMO流萤", " 下一首 ", "播放暂停", "显示窗口", "退出程序"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(TrayMenu.ItemText(i), texts[i - 1]);
        EXPECT_EQ(TrayMenu.ItemState(i), i == 1 ? MenuItemState::Caption : MenuItemState::Normal);
    }
}

TEST(TrayMenu, DoubleClickBringsTheHiddenWindowBack)
{
    ShowTestMainWindow();
    QWidget* window = WidgetOfHandle(MainHwnd);
    MainWindow.Visible(false);
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));

    for (int ignored : {512, 1120, 1130})
        OnTrayEvent(ignored);
    PumpFor(50);
    EXPECT_FALSE(window->isVisible());

    Deliver(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(WaitUntil([&] { return window->isVisible() && !window->isMinimized(); }));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

// A tray that tells no place for the icon draws it itself, as a StatusNotifier tray (KDE Plasma,
// GNOME's AppIndicator) does, and gives no double-click: there the click's activation brings the
// hidden window back. So does the tray here, which has no window of ours either.
TEST(TrayMenu, WhereNoDoubleClickComesTheClickBringsTheWindowBack)
{
    ShowTestMainWindow();
    QWidget* window = WidgetOfHandle(MainHwnd);
    ASSERT_TRUE(Tray.NativeIcon()->geometry().isEmpty());
    EXPECT_FALSE(Tray.GivesDoubleClick());
    MainWindow.Visible(false);
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));

    Deliver(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(WaitUntil([&] { return window->isVisible() && !window->isMinimized(); }));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(TrayMenu, RightButtonPopsUpTheMenuAndExitItemEndsTheProgram)
{
    ShowTestMainWindow();
    bool shown = false;
    QTimer::singleShot(100, [&] {
        shown = TrayMenu.ShownWidget() != nullptr;
        // Choose "退出程序" (the last item) from the keyboard, past the heading.
        QWidget* menu = TrayMenu.ShownWidget();
        if (menu) {
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    Deliver(QSystemTrayIcon::Context);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(WaitUntil([] { return ExitBegun() && !IsWindow(MainHwnd); }, 3000));
    EXPECT_FALSE(Tray.IsAdded());
}

// The tray is not blocked by a box: "退出程序" may come while one is open, here one without an
// owner (which the main window's end would not take along), and a worker may ask for another
// during the exit's pauses. The exit dismisses the open one, never shows the later one, and ends
// with the clean-up done.
TEST(TrayMenu, TheExitDismissesTheOpenBoxAndShowsNoLaterOne)
{
    ShowTestMainWindow();
    std::atomic<int> later{-2};
    bool laterShown = false;
    bool leftOpen = false;
    QObject scope;
    QTimer::singleShot(100, &scope, [&] {
        ExitProgram();
        StartThread([&] { later = ShowToolkitMessageBox(MainHwnd.load(), "下载失败!", 1, "提示"); });
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            laterShown = laterShown || (widget->isVisible() && widget->windowTitle() == QStringLiteral("提示"));
    });
    watch.start(10);
    // Should the exit leave the box open, it is closed here, so that the fault cannot hang the test.
    QTimer::singleShot(8000, &scope, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            leftOpen = true;
            box->close();
        }
    });
    EXPECT_EQ(ShowToolkitMessageBox(0, "稍候", 1, "稍候"), MessageBoxResult::Cancel);
    EXPECT_FALSE(leftOpen) << "the exit left the box open";
    EXPECT_TRUE(WaitUntil([] { return !IsWindow(MainHwnd); }, 3000));
    EXPECT_TRUE(WaitUntil([&] { return later == MessageBoxResult::Cancel; }));
    EXPECT_FALSE(laterShown);
    EXPECT_FALSE(Tray.IsAdded());
    EXPECT_FALSE(WindowTimerRunning(MainHwnd, PlayerTickTimer));
}

TEST(TrayMenu, CleanUpTwiceLeavesNoTimerNoIconAndIgnoresLaterStarts)
{
    ShowTestMainWindow();
    BuildOverlayWindows();
    ASSERT_TRUE(IsWindow(BulletHwnd) && IsWindow(ToastHwnd) && IsWindow(LyricsHwnd));
    SetWindowTimer(MainHwnd, HeartbeatTimer, 120000, [] {});
    SetWindowTimer(MainHwnd, PlayerTickTimer, 500, [] {});
    SetWindowTimer(BulletHwnd, BulletScrollTimer, 30, [] {});
    ASSERT_TRUE(WindowTimerRunning(MainHwnd, PlayerTickTimer));
    ASSERT_TRUE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));

    // The second run meets the overlay windows already gone.
    CleanUpBeforeExit();
    CleanUpBeforeExit();
    EXPECT_FALSE(Tray.IsAdded());
    EXPECT_FALSE(WindowTimerRunning(MainHwnd, HeartbeatTimer));
    EXPECT_FALSE(WindowTimerRunning(MainHwnd, PlayerTickTimer));
    EXPECT_FALSE(WindowTimerRunning(BulletHwnd, BulletScrollTimer));
    EXPECT_TRUE(WaitUntil([] { return !IsWindow(BulletHwnd) && !IsWindow(ToastHwnd) && !IsWindow(LyricsHwnd); }));

    // A worker that still tries to start the player tick finds the door shut: its start is
    // posted to the UI thread, and delivered here.
    const ThreadHandle late = StartThread([] { SetWindowTimer(MainHwnd, PlayerTickTimer, 500, [] {}); });
    ASSERT_TRUE(WaitUntil([&] { return late->Ended(); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(WindowTimerRunning(MainHwnd, PlayerTickTimer));
    EXPECT_TRUE(IsWindow(MainHwnd)); // cleaning up alone never closes the window
}

TEST(TrayMenu, ExitFromAWorkerRunsOnTheUiThread)
{
    ShowTestMainWindow();
    std::atomic<bool> done{false};
    StartThread([&] {
        ExitProgram();
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_TRUE(WaitUntil([] { return ExitBegun() && !IsWindow(MainHwnd); }, 3000));
    EXPECT_FALSE(Tray.IsAdded());
}
