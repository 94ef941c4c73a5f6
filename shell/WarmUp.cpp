#include "shell/WarmUp.h"

#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace {

std::thread* Warming = nullptr; // never destroyed: it may still run while the process exits

void WaitForWarmUp()
{
    if (Warming && Warming->joinable())
        Warming->join();
}

// Fontconfig reads its configuration and caches for the font list (some 8 ms), and the first
// Chinese text looks up its fallback fonts: both are kept for every thread of the process.
void WarmUpFonts()
{
    QFontDatabase::families();
    QFontMetrics(QFont()).horizontalAdvance(QStringLiteral(u"流萤"));
}

} // namespace

void StartWarmUp()
{
    static std::once_flag started;
    std::call_once(started, [] {
        if (!QCoreApplication::instance())
            return;
        // A thread of its own, not a worker: the application's end joins it (the fonts go with the
        // application), and its two calls into fontconfig could not be cut short by a stop.
        Warming = new std::thread(WarmUpFonts);
        qAddPostRoutine(WaitForWarmUp);
    });
}
