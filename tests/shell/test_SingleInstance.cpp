#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/system/InstanceLock.h"
#include "shell/AppGlobals.h"
#include "shell/SingleInstanceGuard.h"
#include "tests/support/Wait.h"

namespace {

const QString ProgramPath = QStringLiteral(LUMO_TEST_BINARY_DIR "/app/lumo");

// Runs the program to its end (bounded) and gives its exit code, -1 when it had to be killed.
int RunProgramToEnd()
{
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(ProgramPath, {});
    bool ended = false;
    // Pump while waiting: the activation reaches this process through its event loop.
    WaitUntil([&] { return ended = second.waitForFinished(10) || second.state() == QProcess::NotRunning; }, 15000);
    if (!ended) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

TEST(SingleInstance, SecondStartActivatesTheFirstAndExitsZero)
{
    QWidget mainWindow;
    MainHwnd = RegisterWindowHandle(&mainWindow);
    ASSERT_TRUE(SingleInstanceGuard("lumo", false, true));
    ASSERT_FALSE(mainWindow.isVisible());

    EXPECT_EQ(RunProgramToEnd(), 0);
    EXPECT_TRUE(WaitUntil([&] { return mainWindow.isVisible(); })) << "the running copy was not activated";
}

TEST(SingleInstance, LockIsPerProcessAndInTheRuntimeFolder)
{
    EXPECT_EQ(InstanceLockPath("lumo"), std::string(std::getenv("XDG_RUNTIME_DIR")) + "/lumo.lock");
    ASSERT_TRUE(TryLockInstance("lumo"));
    // flock locks belong to the open file: a second open, even in this process, is refused.
    EXPECT_FALSE(TryLockInstance("lumo"));
}
