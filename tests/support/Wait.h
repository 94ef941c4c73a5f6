#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "tests/support/Sanitizers.h"

// Pumps the calling thread's events until the condition holds or the time is up.
// Returns whether the condition held. Use it instead of bare sleeps.
// Under the sanitizers the program runs a few times slower, so a wait allows that many times
// its time; one whose condition comes true returns at once either way.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const qint64 allowedMs = qint64(timeoutMs) * SanitizerSlowdown;
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= allowedMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Pumps events for a fixed time (for checking that something does NOT happen).
inline void PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}
