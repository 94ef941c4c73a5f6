#pragma once

#include <algorithm>
#include <cstdio>

#include <QElapsedTimer>
#include <QTimer>

// The longest time the window's thread went without handling its events, less the time it
// stood ready to run while the machine ran others (the run delay of /proc/thread-self/schedstat):
// a stall of the program, not of a busy machine. Where the kernel keeps no schedule statistics
// the whole gap counts. Built and read on the UI thread.
class OwnEventGapWatch
{
public:
    OwnEventGapWatch()
    {
        m_sinceTick.start();
        m_delayAtTick = RunDelayNs();
        QObject::connect(&m_tick, &QTimer::timeout, [this] { m_longest = std::max(m_longest, GapNow(true)); });
        m_tick.start(10);
    }
    qint64 LongestGapMs() { return std::max(m_longest, GapNow(false)); }

private:
    static long long RunDelayNs()
    {
        std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        long long onCpu = 0;
        long long waiting = 0;
        const int read = std::fscanf(file, "%lld %lld", &onCpu, &waiting);
        std::fclose(file);
        return read == 2 ? waiting : 0;
    }
    qint64 GapNow(bool restart)
    {
        const long long delay = RunDelayNs();
        const qint64 wall = restart ? m_sinceTick.restart() : m_sinceTick.elapsed();
        const qint64 own = wall - (delay - m_delayAtTick) / 1000000;
        if (restart)
            m_delayAtTick = delay;
        return std::max<qint64>(0, own);
    }

    QElapsedTimer m_sinceTick;
    long long m_delayAtTick = 0;
    QTimer m_tick;
    qint64 m_longest = 0;
};
