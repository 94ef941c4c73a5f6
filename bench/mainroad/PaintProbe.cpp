// Preloaded (LD_PRELOAD) into a program that the bench launches, the program itself or the floor:
// when its window titled "LUMO流萤" has been painted, prints "shown=<MonotonicMs>" and ends the
// process. The program is measured as it starts for the listener, its own executable, its
// single-instance lock and window icon included; only this library is added, and the same to both.
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QString>

#include "FirstPaint.h"

namespace {

// The report lives as long as the process.
void WatchForThePaint()
{
    new FirstPaintReport(QStringLiteral(u"LUMO流萤"), [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
}

} // namespace

// Runs as the application object is made: before it, no event can be watched.
Q_COREAPP_STARTUP_FUNCTION(WatchForThePaint)
