/*
 * Keeps a process-wide map from window handles to the WindowState shared by each host window and
 * its widget. CreateHostWindow makes the widget and state on the UI thread and registers them. The
 * entry leaves the map when the widget is destroyed. FindHostWindow looks a handle up from any
 * thread under the map's mutex.
 */
#include "platform/toolkit/HostWindow.h"

#include <map>

#include "platform/toolkit/HostWindowWidget.h"
#include "platform/toolkit/ToolkitThread.h"

namespace {

struct HostRegistry
{
    std::mutex mutex;
    std::map<WindowHandle, std::shared_ptr<WindowState>> windows;
};

HostRegistry& Hosts()
{
    static HostRegistry* registry = new HostRegistry; // never destroyed: workers may outlive main
    return *registry;
}

} // namespace

std::shared_ptr<WindowState> FindHostWindow(WindowHandle handle)
{
    HostRegistry& r = Hosts();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(handle);
    return it == r.windows.end() ? nullptr : it->second;
}

WindowHandle CreateHostWindow(const HostWindowOptions& options)
{
    WindowHandle handle = 0;
    // Blocks until the UI thread has made the widget, so the returned handle is already
    // registered; without a QApplication nothing runs and 0 is returned.
    RunOnToolkitAndWait([&] {
        auto state = std::make_shared<WindowState>();
        auto* widget = new HostWindowWidget(options, state);
        if (QWidget* owner = WidgetOfHandle(options.owner))
            widget->setParent(owner, widget->windowFlags());
        handle = RegisterWindowHandle(widget);
        state->handle = handle;
        state->widget = widget;
        {
            HostRegistry& r = Hosts();
            std::lock_guard lock(r.mutex);
            r.windows[handle] = state;
        }
        // Erasing on destruction keeps FindHostWindow from returning a state whose widget is gone.
        QObject::connect(widget, &QObject::destroyed, [handle] {
            HostRegistry& r = Hosts();
            std::lock_guard lock(r.mutex);
            r.windows.erase(handle);
        });
    });
    return handle;
}

bool PostCloseWindow(WindowHandle window)
{
    if (!IsWindow(window))
        return false;
    PostToToolkit([window] {
        if (QWidget* w = WidgetOfHandle(window))
            w->close();
    });
    return true;
}

