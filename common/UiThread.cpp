/*
 * Reaches the application object's thread through Qt's queued invocation. Posting returns at once,
 * while RunOnUiThreadAndWait blocks the caller until the function has run.
 */
#include "common/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void PostToUiThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnUiThreadAndWait(std::function<void()> fn)
{
    if (!fn)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // On the UI thread, or with no application object, the function runs directly, since a
    // blocking queued call made from its own thread would deadlock.
    if (!app || IsUiThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::BlockingQueuedConnection);
}
