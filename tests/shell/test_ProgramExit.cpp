#include <cstdlib>
#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/support/FakeHosts.h"
#include "tests/support/Utf8Literal.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeServerScript.h"

namespace {

QStringList ReportLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The program itself, as the listener meets it: a notice box is open when the next heartbeat
// brings the remote shut-down, and "确认" on its box ends the program. The notice box belongs
// to the main window, which goes at the end of the exit; the process must end cleanly all the
// same, with the clean-up done. The driver loaded into the program (ExitDriver.cpp) answers the
// box and hurries the heartbeat.
TEST(ProgramExit, RemoteShutDownWhileANoticeIsOpenEndsCleanly)
{
    FakeService fake;
    ASSERT_GT(StartFakeForAllHosts(fake), 0);
    FakeScriptReplies replies;
    replies.update = "1";
    replies.notice = Utf8(u8"2!@#qnmlgb7!@#qnmlgb今晚维护");
    SetFakeScriptReplies(replies);

    const QString report = QDir::temp().filePath(QStringLiteral("exit-report.txt"));
    QFile::remove(report);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LUMO_EXIT_DRIVER));
    env.insert(QStringLiteral("LUMO_EXIT_REPORT"), report);
    // Under AddressSanitizer the preloaded driver comes before the sanitizer's runtime, which it may.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/app/lumo"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The shut-down comes once the notice is up: the heartbeats before it bring the same
    // notice, which is not shown twice.
    const bool noticeOpen = WaitUntil(
        [&] { return ReportLines(report).join(QLatin1Char('\n')).contains(QStringLiteral("notice open")); }, 30000);
    if (noticeOpen) {
        replies.notice = Utf8(u8"0!@#qnmlgb8!@#qnmlgb服务已停止");
        SetFakeScriptReplies(replies);
    }
    const bool ended = WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QStringList lines = ReportLines(report);
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString() + "\n" + program.readAll().toStdString());
    ASSERT_TRUE(noticeOpen) << "the notice never showed";
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("notice open, audio dummy")));
    ASSERT_FALSE(lines.filter(QStringLiteral("shut-down box answered")).isEmpty());
    EXPECT_EQ(lines.filter(QStringLiteral("shut-down box answered")).first(),
              QStringLiteral("shut-down box answered, notice open"));
    // When the exit closes the main window: no heartbeat, no audio, no overlay window or box.
    EXPECT_TRUE(lines.contains(QStringLiteral("closing: heartbeat stopped, audio none, other windows 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("main window gone")));
    fake.Stop();
}
