#pragma once

// The longest pause of the window's thread: the time it spent on one step between two ticks
// of a 20 ms timer on it. The thread's own processor time is counted, not the wall clock, so
// that a loaded machine (two busy cores, a build beside the tests) does not make a pause of
// the program out of time the thread was only waiting for a core.

#include <time.h>

#include <algorithm>

#include <QTimer>

class UiPauseWatch
{
public:
    UiPauseWatch()
    {
        m_last = ThreadMs();
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const double now = ThreadMs();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_tick.start(20);
    }

    // Call on the window's thread.
    double LongestPauseMs() const { return std::max(m_longest, ThreadMs() - m_last); }

private:
    static double ThreadMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }

    QTimer m_tick;
    double m_last = 0;
    double m_longest = 0;
};
