#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/system/InstanceLock.h"
#include "shell/AppGlobals.h"
#include "shell/SingleInstanceGuard.h"
#include "tests/support/Wait.h"

namespace {

const QString LumoPath = QStringLiteral(LUMO_TEST_BINARY_DIR "/app/lumo");

// Runs the program to its end (bounded) and gives its exit code, -1 when it had to be killed.
int RunProgramToEnd()
{
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(LumoPath, {});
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

// Whether a copy listens on the activation socket.
bool Listening()
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(InstanceSocketPath("lumo")));
    return socket.waitForConnected(200);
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

// A copy that ended without any clean-up leaves its socket file behind; the lock went with it.
TEST(SingleInstance, StartAfterTheFirstEndedComesUpNormally)
{
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        QProcess first;
        first.start(LumoPath, {});
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(WaitUntil(Listening, 10000));
        // It runs: a further start gives way to it.
        ASSERT_EQ(RunProgramToEnd(), 0);
        ::kill(static_cast<pid_t>(first.processId()), signal);
        ASSERT_TRUE(first.waitForFinished(5000));
        ASSERT_TRUE(QFile::exists(QString::fromStdString(InstanceSocketPath("lumo"))));
        ASSERT_FALSE(Listening());

        QProcess next;
        next.start(LumoPath, {});
        ASSERT_TRUE(next.waitForStarted());
        // It took the lock and listens in place of the dead copy, and a further start gives way to it.
        EXPECT_TRUE(WaitUntil(Listening, 10000));
        EXPECT_EQ(next.state(), QProcess::Running);
        EXPECT_EQ(RunProgramToEnd(), 0);
        EXPECT_EQ(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished();
    }
}

TEST(SingleInstance, LockIsPerProcessAndInTheRuntimeFolder)
{
    EXPECT_EQ(InstanceLockPath("lumo"), std::string(std::getenv("XDG_RUNTIME_DIR")) + "/lumo.lock");
    ASSERT_TRUE(TryLockInstance("lumo"));
    // flock locks belong to the open file: a second open, even in this process, is refused.
    EXPECT_FALSE(TryLockInstance("lumo"));
}

TEST(SingleInstance, WithoutARuntimeFolderTheLockLivesInAPrivateFolderOfTheUsersOwn)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = std::string(std::getenv("XDG_CACHE_HOME")) + "/lumo-runtime";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0); // made by hand, open to others
    EXPECT_EQ(InstanceLockPath("lumo"), folder + "/lumo.lock");
    EXPECT_EQ(InstanceSocketPath("lumo"), folder + "/lumo-" + std::to_string(::getuid()));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(TryLockInstance("lumo"));
    EXPECT_FALSE(TryLockInstance("lumo"));

    // A runtime folder open to others is not used either.
    const std::string open = std::string(std::getenv("LUMO_TEST_SANDBOX")) + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_EQ(InstanceLockPath("lumo"), folder + "/lumo.lock");

    // A link in the folder's place may lead anywhere: no lock path at all, never a shared one.
    ASSERT_EQ(::rename(folder.c_str(), (folder + "-old").c_str()), 0);
    ASSERT_EQ(::symlink((folder + "-old").c_str(), folder.c_str()), 0);
    EXPECT_EQ(InstanceLockPath("lumo"), "");
    EXPECT_EQ(InstanceSocketPath("lumo"), "");
    EXPECT_TRUE(TryLockInstance("lumo"));
}
