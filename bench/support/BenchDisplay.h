#pragma once

#include <QProcess>
#include <QString>

// What the benchmarks that measure on X share: an X server of their own with a compositor, and
// the CPU another process (the server, the compositor) has used, so that what the program makes
// the display do is counted beside the program's own.

// CPU seconds another process has used so far, from /proc/<pid>/stat; -1 when it cannot be read.
double ProcessCpuSeconds(long long pid);

// An X server of the bench's own (Xvfb, 1280 x 800 x 24) with a compositor (xcompmgr), stopped
// at the end.
class XServer
{
  public:
    bool Start();
    QString Display() const { return m_display; }
    long long ServerPid() const { return m_server.processId(); }
    long long CompositorPid() const { return m_compositor.processId(); }
    // "server,compositor": the processes whose CPU the probes read.
    QString Pids() const;
    void Stop();
    ~XServer() { Stop(); }

  private:
    QProcess m_server;
    QProcess m_compositor;
    QString m_display;
};
