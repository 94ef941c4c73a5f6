#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/OpenBoxes.h"
#include "tests/support/Sanitizers.h"

// Pumps the calling thread's events until the condition holds or the time is up.
// Returns whether the condition held. Use it instead of bare sleeps.
// Under the sanitizers the program runs a few times slower, so a wait allows that many times
// its time; one whose condition comes true returns at once either way.
// A box or a menu that opens during a wait on the window's thread runs its own loop inside it
// and would hold it there until someone closes it: once the time is up, such a box is closed,
// and the test fails naming it, so that the wait ends at its own bound (not at the test's time-out)
// and says what came in place of what it waited for.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const qint64 allowedMs = qint64(timeoutMs) * SanitizerSlowdown;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QTimer> watch;
    if (qApp && QThread::currentThread() == qApp->thread()) {
        const int level = QThread::currentThread()->loopLevel();
        watch = std::make_unique<QTimer>();
        watch->setTimerType(Qt::PreciseTimer);
        QObject::connect(
            watch.get(), &QTimer::timeout, [&timer, allowedMs, level, before = OpenBoxesAndMenus(), w = watch.get()] {
                w->setInterval(500);
                if (QThread::currentThread()->loopLevel() <= level)
                    return; // the wait's own pumping: it ends by itself
                for (const std::string& box : CloseBoxesOpenedSince(before))
                    ADD_FAILURE() << "a wait of " << allowedMs << " ms was still held after " << timer.elapsed()
                                  << " ms by a box that no one closed (" << box << "); it is closed now";
            });
        watch->start(static_cast<int>(allowedMs));
    }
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
