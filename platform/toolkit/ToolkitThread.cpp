/*
 * Finds the UI thread through QCoreApplication::instance on each call, so every routine does
 * nothing before the application exists.
 */
#include "platform/toolkit/ToolkitThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool OnToolkitThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void PostToToolkit(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void RunOnToolkitAndWait(const std::function<void()>& fn)
{
    if (!fn)
        return;
    if (OnToolkitThread()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}
