/*
 * Runs a callback on the UI thread after a delay, or off the UI thread waits in place with
 * DelayPumping and calls it directly.
 */
#include "common/WhenDone.h"

#include "common/DelayPumping.h"

#include <QCoreApplication>
#include <QTimer>

void AfterOnUiThread(int ms, std::function<void()> then)
{
    if (!then)
        return;
    // The timer belongs to the UI thread whoever asks: started there.
    PostToUiThread([ms, then = std::move(then)] {
        // A delay of 0 or less runs the callback inside the posted event itself, with no timer.
        if (ms <= 0) {
            then();
            return;
        }
        QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), then);
    });
}

void StepAfter(int ms, std::function<void()> then)
{
    if (!then)
        return;
    if (!IsUiThread() || ms <= 0) {
        DelayPumping(ms);
        then();
        return;
    }
    AfterOnUiThread(ms, std::move(then));
}
