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

// How long the thread has waited, ready to run, for a processor to run on, in ms: time that the
// machine's load took from it, not time it ran or was held. From the scheduler's statistics of the
// thread; 0 where the kernel keeps none, so that the whole pause counts there.
inline std::int64_t RunQueueWaitMs(long threadId)
{
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/schedstat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    // "<ns on a processor> <ns waiting for one> <time slices>"
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    return std::strtoll(end, nullptr, 10) / 1000000;
}

// The longest pause between two ticks of a 20 ms timer on the thread that makes the watch, from
// its making on, less the time the thread stood ready while other work held every processor.
// What remains is the time the thread ran or was held (blocked in a call, a lock, a sleep): the
// program's. So a window that the program holds fails on any machine, and one that a busy machine
// only slowed does not.
class EventGapWatch
{
public:
    EventGapWatch()
        : m_thread(static_cast<long>(::syscall(SYS_gettid)))
    {
        m_sinceTick.start();
        m_waitAtTick = RunQueueWaitMs(m_thread);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, OpenGapMs());
            m_sinceTick.restart();
            m_waitAtTick = RunQueueWaitMs(m_thread);
        });
        m_tick.start(20);
    }
    EventGapWatch(const EventGapWatch&) = delete;
    EventGapWatch& operator=(const EventGapWatch&) = delete;

    // The longest pause so far, the one still open included (ms).
    qint64 LongestGapMs() const { return std::max(m_longest, OpenGapMs()); }

    // The longest gap a case may show while the window keeps working.
    static constexpr qint64 BoundMs = 1500;

private:
    qint64 OpenGapMs() const
    {
        return std::max<qint64>(0, m_sinceTick.elapsed() - (RunQueueWaitMs(m_thread) - m_waitAtTick));
    }

    const long m_thread;
    QElapsedTimer m_sinceTick;
    std::int64_t m_waitAtTick = 0;
    QTimer m_tick;
    qint64 m_longest = 0;
};
