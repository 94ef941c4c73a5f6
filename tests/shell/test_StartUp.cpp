#include <atomic>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ModalLoop.h"
#include "platform/system/DesktopFolder.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/OverlayWindows.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"
#include "shell/StartUp.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/ProgramIconCheck.h"
#include "tests/support/Utf8Literal.h"

// The whole start in this process: the run ends when the main window is destroyed.
TEST(StartUp, ShowsTheCaptionedMainWindowAndRunsUntilItIsGone)
{
    // The server script holds its replies until the checks are done, so the channel page
    // does not resize the window under them.
    std::atomic<bool> checksDone{false};
    FakeService fake;
    ASSERT_GT(StartFakeForAllHosts(fake), 0);
    fake.Route("POST", "/lumo.php", [&](const FakeRequest&, FakeReply& reply) {
        for (int i = 0; i < 200 && !checksDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        reply.Content("", "text/html");
    });
    ASSERT_TRUE(WriteSetting("背景", "3"));
    ASSERT_TRUE(WriteSetting("歌词字号", "abc"));
    // A tag rewrite and a lyrics save that the end of the last run cut off left their
    // temporaries; the listener's own files of similar names stay.
    const std::filesystem::path program = std::getenv("LUMO_PROGRAM_DIR");
    const std::vector<std::filesystem::path> stale = {program / "music" / ".歌曲1.mp3.lumo-tmp-a1B2c3",
                                                      program / "lrc" / ".星河.lrc.lumo-tmp-ZZZZZZ"};
    const std::vector<std::filesystem::path> kept = {program / "music" / "歌曲1.mp3.a1B2c3",
                                                     program / "music" / "歌曲1.mp3"};
    for (const auto& file : stale) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "cut off";
    }
    for (const auto& file : kept)
        std::ofstream(file) << "mine";
    bool checked = false;
    // Checked once the overlay loop runs: the building before it pumps events, and on a busy
    // machine it can take longer than any fixed delay.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (checked || !IsWindow(ToastHwnd) || !IsWindow(BulletHwnd))
            return;
        poll.stop();
        checked = true;
        EXPECT_TRUE(IsWindow(MainHwnd));
        EXPECT_EQ(ReadSettingInt("句柄", "0"), MainHwnd.load());
        EXPECT_EQ(MainWindow.Handle(), MainHwnd.load());
        EXPECT_EQ(MainWindow.Title(), "LUMO流萤");
        QWidget* widget = MainWindow.Widget();
        EXPECT_TRUE(widget && widget->isVisible());
        if (widget) {
            EXPECT_EQ(widget->size(), QSize(380, 250));
            EXPECT_TRUE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_LE(std::abs(widget->frameGeometry().center().x() - area.center().x()), 1);
            EXPECT_LE(std::abs(widget->frameGeometry().center().y() - area.center().y()), 1);
        }
        EXPECT_NE(MainWindow.GetCaptionControl(CaptionButton::Close), 0);
        EXPECT_NE(MainWindow.GetCaptionControl(CaptionButton::Setting), 0);
        EXPECT_EQ(MainWindow.GetCaptionControl(CaptionButton::Max), 0);
        EXPECT_EQ(BackgroundIndex, 3);
        EXPECT_FALSE(BackgroundImage.Get().empty());
        EXPECT_EQ(LyricsFontSize, 0);
        for (const auto& file : stale)
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
        for (const auto& file : kept)
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
        // Every window of the program, also one that sets none, shows its icon to the taskbar.
        EXPECT_TRUE(IsProgramIcon(QApplication::windowIcon()));
        checksDone = true;
        // The exit's clean-up: the overlay windows go first, which ends their loop.
        DestroyWindowHandle(BulletHwnd);
        DestroyWindowHandle(ToastHwnd);
        DestroyWindowHandle(MainHwnd);
    });
    poll.start();
    EXPECT_EQ(StartUp(), 0);
    EXPECT_TRUE(checked);
    checksDone = true;
    fake.Stop();
}

namespace {

// Notes the first paint of the main window, and what had happened by then.
class FirstPaintOfMainWindow : public QObject
{
  public:
    explicit FirstPaintOfMainWindow(std::function<void()> atPaint) : m_atPaint(std::move(atPaint))
    {
        QApplication::instance()->installEventFilter(this);
    }
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!painted && event->type() == QEvent::Paint && widget && widget->isWindow() &&
            widget->windowTitle() == QStringLiteral(u"LUMO流萤")) {
            painted = true;
            m_atPaint();
        }
        return false;
    }

  private:
    std::function<void()> m_atPaint;
};

} // namespace

// The window paints before the start's workers begin: when it first paints, none of their
// requests has reached the service and the first start has put no launcher on the desktop;
// then all of them follow (the channel page, the update check, the launcher).
TEST(StartUp, TheWorkersBeginOnceTheWindowHasPainted)
{
    FakeService fake;
    ASSERT_GT(StartFakeForAllHosts(fake), 0);
    std::atomic<bool> painted{false};
    std::atomic<int> requestsBeforePaint{0};
    fake.SetRequestObserver([&](const FakeRequest&) {
        if (!painted)
            ++requestsBeforePaint;
    });
    const std::filesystem::path launcher = std::filesystem::path(DesktopFolder()) / Utf8(u8"lumo流萤.desktop");
    std::filesystem::create_directories(launcher.parent_path());
    bool launcherBeforePaint = false;
    FirstPaintOfMainWindow watch([&] {
        painted = true;
        launcherBeforePaint = std::filesystem::exists(launcher);
    });
    auto asked = [&](const std::string& what) {
        for (const FakeRequest& request : fake.RequestsTo("/lumo.php"))
            if (request.body.find(what) != std::string::npos)
                return true;
        return false;
    };
    bool followed = false;
    QTimer poll;
    poll.setInterval(50);
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        followed = asked("do=channel") && asked("do=gx") && std::filesystem::exists(launcher);
        if (!IsWindow(ToastHwnd) || !IsWindow(BulletHwnd) || (!followed && ++polls < 300))
            return;
        poll.stop();
        DestroyWindowHandle(BulletHwnd);
        DestroyWindowHandle(ToastHwnd);
        DestroyWindowHandle(MainHwnd);
    });
    poll.start();
    EXPECT_EQ(StartUp(), 0);
    fake.SetRequestObserver({});
    EXPECT_TRUE(watch.painted);
    EXPECT_EQ(requestsBeforePaint, 0);
    EXPECT_FALSE(launcherBeforePaint);
    EXPECT_TRUE(followed) << "the workers never began: channel " << asked("do=channel") << ", update " << asked("do=gx")
                          << ", launcher " << std::filesystem::exists(launcher);
    fake.Stop();
}

// The program itself without a display it can use: a message and a non-zero exit, no abort.
TEST(StartUp, NoUsableDisplayIsReportedAndExitsNonZero)
{
    struct Case
    {
        const char* display;
        const char* wayland;
        const char* expected; // in the standard error
    };
    const Case cases[] = {
        {nullptr, nullptr, "lumo: no display"},
        {":987", nullptr, "lumo: cannot open the display"},
        // Both set: X11 (through XWayland) is used, so the X display is the one that fails.
        {":987", "lumo-test-nowhere", ":987"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.wayland)
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.wayland));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/app/lumo"), {});
        ASSERT_TRUE(program.waitForFinished(15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);
        EXPECT_TRUE(program.readAllStandardError().contains(c.expected));
    }
}
