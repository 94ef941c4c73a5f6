#include <string>
#include <thread>

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/system/WindowRoutines.h"
#include "tests/support/Wait.h"

#include <unistd.h>

TEST(WindowRoutines, ShowHideRaiseAndTopmost)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    EXPECT_FALSE(SetWindowVisible(handle, false, false));
    EXPECT_TRUE(SetWindowVisible(handle, true));
    EXPECT_TRUE(window.isVisible());

    SetWindowTopmost(handle, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible()) << "changing the flag must not hide the window";
    SetWindowTopmost(handle, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    window.showMinimized();
    RestoreAndRaiseWindow(handle, false);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // From a worker the effect is queued to the UI thread; a query waits for it.
    bool hiddenFromWorker = true;
    std::thread worker([&] { hiddenFromWorker = SetWindowVisible(handle, false); });
    ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
    worker.join();
    EXPECT_FALSE(hiddenFromWorker);

    EXPECT_EQ(WindowProcessId(handle), static_cast<long long>(getpid()));
}

// An overlay that takes no focus comes to the top without being activated: Qt refuses to
// activate such a window and warns each time it is asked.
TEST(WindowRoutines, AWindowWithoutFocusIsRaisedWithoutAWarning)
{
    static std::string warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings += text.toStdString() + "\n"; });
    QWidget band;
    band.setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    const WindowHandle handle = RegisterWindowHandle(&band);
    SetWindowVisible(handle, true);
    SetWindowTopmost(handle, true);
    RestoreAndRaiseWindow(handle, true);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(band.isVisible());
    // (the offscreen platform warns of every raise; that one is the platform's own)
    EXPECT_EQ(warnings.find("requestActivate"), std::string::npos) << warnings;
}

// A handle that names no window reaches none: the one window there is keeps its state.
TEST(WindowRoutines, MissingWindowChangesNothing)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    window.showMinimized();
    const Qt::WindowFlags flags = window.windowFlags();
    const WindowHandle missing = handle + 1000;
    EXPECT_FALSE(IsWindow(missing));
    EXPECT_FALSE(SetWindowVisible(0, true));
    EXPECT_FALSE(SetWindowVisible(missing, false));
    SetWindowTopmost(missing, true);
    RestoreAndRaiseWindow(missing, true);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.windowFlags(), flags);
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(WindowProcessId(missing), 0);
    EXPECT_EQ(WindowProcessId(0), 0);
    EXPECT_EQ(GetWindowTextAnsi(0), "");
    EXPECT_EQ(GetWindowClassAnsi(0), "");
}

TEST(WindowRoutines, TextsAsGbk)
{
    QWidget window;
    const WindowHandle handle = RegisterWindowHandle(&window);
    window.setWindowTitle(QStringLiteral("LUMO流萤"));
    EXPECT_EQ(GetWindowTextAnsi(handle), "LUMO流萤");
    window.setWindowTitle(QString(300, QLatin1Char('x')));
    EXPECT_EQ(GetWindowTextAnsi(handle), std::string(255, 'x'));
    EXPECT_EQ(GetWindowClassAnsi(handle), "QWidget");

    const char16_t wide[] = u"流萤3.6";
    EXPECT_EQ(WideBytesToAnsi(std::string_view(reinterpret_cast<const char*>(wide), 10)), "流萤3.6");
    EXPECT_EQ(WideBytesToAnsi(std::string_view(reinterpret_cast<const char*>(wide), 10), 65001),
              "\xE6\xB5\x81\xE8\x90\xA4"
              "3.6");
}
