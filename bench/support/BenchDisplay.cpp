/*
 * Reads any process's CPU time from its /proc stat line, and runs a private X display for the
 * bench. Start launches Xvfb, waits for it to name a free display, then starts xcompmgr on that
 * display. Pids reports both ids for sampling with ProcessCpuSeconds, and Stop ends both, the
 * compositor first.
 */
#include "BenchDisplay.h"

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QElapsedTimer>
#include <QProcessEnvironment>

// Gives -1 for a pid of zero or below, or for an unreadable or short stat line.
double ProcessCpuSeconds(long long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (pid <= 0 || !std::getline(file, stat))
        return -1;
    // The name in parentheses may hold spaces: the fields are counted after its closing one.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
        const auto end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        // The last field has no space after it, so npos ends the scan there.
        at = end == std::string::npos ? stat.size() : end + 1;
    }
    if (fields.size() < 13)
        return -1;
    // Fields 14 and 15 of the line (utime, stime), the 12th and 13th after the name.
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool XServer::Start()
{
    // With -displayfd 1 the server picks a free display itself and writes its number, then a
    // newline, to standard output.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return false;
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // On a loaded machine the server may take more than a second to name its display.
    while (!number.contains('\n') && timer.elapsed() < 10000 && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(500);
        number += m_server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return false;
    // Output such as 3 and a newline becomes the display name :3.
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_compositor.setProcessEnvironment(environment);
    m_compositor.start(QStringLiteral("xcompmgr"), {});
    return m_compositor.waitForStarted(5000);
}

QString XServer::Pids() const
{
    // Written as server,compositor, the form the station probe parses with %lld,%lld.
    return QString::number(m_server.processId()) + QLatin1Char(',') + QString::number(m_compositor.processId());
}

void XServer::Stop()
{
    for (QProcess* process : {&m_compositor, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        // Each process gets three seconds to end after terminate before it is killed.
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(3000);
    }
}
