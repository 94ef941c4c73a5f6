/*
 * Maps integer handles to top-level widgets in a process-wide registry guarded by a mutex.
 * Registering adds an entry and connects to the widget's destroyed signal, which erases that
 * entry, so lookups stop finding a widget once it is gone.
 */
#include "platform/system/WindowHandles.h"

#include <mutex>
#include <unordered_map>

#include <QObject>
#include <QWidget>

namespace {

struct Registry
{
    std::mutex lock;
    WindowHandle next = 0x10000; // well away from 0 and small numbers a setting may hold
    std::unordered_map<WindowHandle, QWidget*> byHandle;
};

Registry& Windows()
{
    // Leaked deliberately, so no exit-time destructor can run while another thread still locks the
    // registry.
    static auto* registry = new Registry; // never destroyed: workers may ask during exit
    return *registry;
}

} // namespace

WindowHandle RegisterWindowHandle(QWidget* widget)
{
    if (!widget)
        return 0;
    auto& r = Windows();
    WindowHandle handle;
    {
        std::lock_guard guard(r.lock);
        // A widget registered twice gets its first handle back; no second handle or second
        // destroyed connection is added.
        for (const auto& [h, w] : r.byHandle)
            if (w == widget)
                return h;
        // Handles only grow, so a handle erased with its widget is never handed out again in the
        // run.
        handle = r.next++;
        r.byHandle[handle] = widget;
    }
    // The connection is made after the lock is released; the lambda takes the same lock when the
    // widget is destroyed.
    QObject::connect(widget, &QObject::destroyed, [handle] {
        auto& reg = Windows();
        std::lock_guard guard(reg.lock);
        reg.byHandle.erase(handle);
    });
    return handle;
}

QWidget* WidgetOfHandle(WindowHandle handle)
{
    auto& r = Windows();
    std::lock_guard guard(r.lock);
    auto it = r.byHandle.find(handle);
    return it == r.byHandle.end() ? nullptr : it->second;
}

bool IsWindow(WindowHandle handle)
{
    return WidgetOfHandle(handle) != nullptr;
}
