/*
 * Waits a span given in milliseconds, seconds, minutes or hours. On the UI thread it turns a
 * nested event loop; elsewhere it waits through the worker's control or a plain sleep.
 */
#include "common/DelayPumping.h"

#include <chrono>
#include <thread>

#include <QEventLoop>
#include <QTimer>

#include "common/Threads.h"
#include "common/UiThread.h"

namespace {

// Milliseconds per unit; any unit other than 1 to 3 counts as milliseconds.
long long UnitFactor(int unit)
{
    switch (unit) {
    case 1: return 1000;
    case 2: return 60000;
    case 3: return 3600000;
    default: return 1;
    }
}

} // namespace

bool DelayPumping(int amount, int unit)
{
    const long long ms = static_cast<long long>(amount) * UnitFactor(unit);
    if (ms <= 0)
        return true;
    if (IsUiThread()) {
        // QTimer takes an int interval: longer waits are chained in pieces.
        long long left = ms;
        while (left > 0) {
            // At most 2^30 ms (about 12.4 days) per timer.
            const int piece = static_cast<int>(std::min<long long>(left, 1 << 30));
            QEventLoop loop;
            QTimer::singleShot(piece, Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
            left -= piece;
        }
        return true;
    }
    if (WorkerCtl* worker = ThisWorker())
        worker->Wait(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}
