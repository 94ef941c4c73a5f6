/*
 * Creates and closes host windows, doing the widget work on the UI thread whichever thread calls.
 */
#include "platform/toolkit/host/HostWindow.h"

#include "platform/toolkit/host/HostWindowWidget.h"
#include "platform/toolkit/model/HandleRegistry.h"
#include "platform/toolkit/ToolkitThread.h"

WindowHandle CreateHostWindow(const HostWindowOptions& options)
{
    WindowHandle handle = 0;
    // Waits for the UI thread, so handle holds the registered value on return.
    RunOnToolkitAndWait([&] {
        auto state = std::make_shared<WindowState>();
        auto* widget = new HostWindowWidget(options, state);
        if (QWidget* owner = WidgetOfHandle(options.owner))
            widget->setParent(owner, widget->windowFlags());
        handle = RegisterWindowHandle(widget);
        state->handle = handle;
        state->widget = widget;
        RegisterHostWindow(handle, state, &widget->Controls().Root());
        // Destroying the widget, as a close does, drops its registration.
        QObject::connect(widget, &QObject::destroyed, [handle] { UnregisterHostWindow(handle); });
    });
    return handle;
}

bool PostCloseWindow(WindowHandle window)
{
    if (!IsWindow(window))
        return false;
    // The handle is looked up again when the task runs, since the window may be gone by then.
    PostToToolkit([window] {
        if (QWidget* w = WidgetOfHandle(window))
            w->close();
    });
    return true;
}
