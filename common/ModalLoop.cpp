#include "common/ModalLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "common/DelayPumping.h"
#include "common/UiThread.h"

int RunModalLoop(WindowHandle window)
{
    if (!IsUiThread()) {
        // Off the UI thread there is nothing of ours to dispatch: wait for the window to go.
        while (IsWindow(window))
            DelayPumping(20);
        return 0;
    }
    QWidget* widget = WidgetOfHandle(window);
    if (!widget)
        return 0;
    QEventLoop loop;
    QObject::connect(widget, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The window may have gone between the lookup and the connect (a worker destroying it).
    if (IsWindow(window))
        loop.exec();
    return 0;
}

bool DestroyWindowHandle(WindowHandle window)
{
    if (!IsWindow(window))
        return false;
    auto destroy = [window] {
        if (QWidget* widget = WidgetOfHandle(window)) {
            widget->hide();
            // Deferred: the call may come from one of the window's own event handlers.
            widget->deleteLater();
        }
    };
    if (IsUiThread())
        destroy();
    else
        PostToUiThread(destroy);
    return true;
}
