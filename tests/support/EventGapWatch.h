#pragma once

// Whether the window's thread keeps handling its events: the longest pause between two ticks of a
// timer on it, counting only the pause that the program caused.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QElapsedTimer>
#include <QTimer>

#include "tests/support/Sanitizers.h"

// The scheduler's statistics of a thread, in ms: how long it has run on a processor, and how long
// it has waited, ready to run, for one (time that the machine's load took from it, not time it
// ran or was held). Both 0 where the kernel keeps none, so that the whole pause counts there.
struct ThreadSchedule
{
    std::int64_t ranMs = 0;
    std::int64_t waitedMs = 0;
};

inline ThreadSchedule ThreadScheduleOf(long threadId)
{
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/schedstat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return {};
    // "<ns on a processor> <ns waiting for one> <time slices>"
    char* end = nullptr;
    const long long ran = std::strtoll(text, &end, 10);
    return {ran / 1000000, std::strtoll(end, nullptr, 10) / 1000000};
}

// The longest pause between two ticks of a 20 ms timer on the thread that makes the watch, from
// its making on, less the time the thread stood ready while other work held every processor.
// What remains is the time the thread ran or was held (blocked in a call, a lock, a sleep): the
// program's. So a window that the program holds fails on any machine, and one that a busy machine
// only slowed does not.
// Beside it, the longest the thread ran between two ticks: work done on the window's thread (a
// decode, a list rebuilt at once) shows there alone, however long a busy machine kept a lock
// holder or a page of memory from the thread.
class EventGapWatch
{
  public:
    EventGapWatch() : m_thread(static_cast<long>(::syscall(SYS_gettid)))
    {
        m_sinceTick.start();
        m_atTick = ThreadScheduleOf(m_thread);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const ThreadSchedule now = ThreadScheduleOf(m_thread);
            m_longest = std::max(m_longest, OpenGapMs(now));
            m_longestRun = std::max(m_longestRun, OpenRunMs(now));
            m_sinceTick.restart();
            m_atTick = now;
        });
        m_tick.start(20);
    }
    EventGapWatch(const EventGapWatch&) = delete;
    EventGapWatch& operator=(const EventGapWatch&) = delete;

    // The longest pause so far, the one still open included (ms).
    qint64 LongestGapMs() const { return std::max(m_longest, OpenGapMs(ThreadScheduleOf(m_thread))); }

    // The longest time the thread ran between two ticks, the open one included (ms).
    qint64 LongestRunMs() const { return std::max(m_longestRun, OpenRunMs(ThreadScheduleOf(m_thread))); }

    // The longest gap a case may show while the window keeps working.
    static constexpr qint64 BoundMs = 1500 * SanitizerSlowdown;

    // The longest run between two ticks a case may show that does no heavy work on the window's
    // thread (a decode, a list rebuilt at once).
    static constexpr qint64 MostRunMs = 200 * SanitizerSlowdown;

  private:
    qint64 OpenGapMs(const ThreadSchedule& now) const
    {
        return std::max<qint64>(0, m_sinceTick.elapsed() - (now.waitedMs - m_atTick.waitedMs));
    }
    qint64 OpenRunMs(const ThreadSchedule& now) const { return std::max<qint64>(0, now.ranMs - m_atTick.ranMs); }

    const long m_thread;
    QElapsedTimer m_sinceTick;
    ThreadSchedule m_atTick;
    QTimer m_tick;
    qint64 m_longest = 0;
    qint64 m_longestRun = 0;
};
