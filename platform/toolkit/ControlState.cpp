#include "platform/toolkit/ControlState.h"

#include <map>

#include <QWidget>

#include "platform/system/WindowHandles.h"
#include "platform/toolkit/ControlEvents.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "platform/toolkit/ToolkitText.h"
#include "platform/toolkit/ToolkitThread.h"

namespace {

// Control handles start far above the window handles platform/system issues.
constexpr EngineHandle FirstControlHandle = EngineHandle(1) << 40;

struct Registry
{
    std::mutex mutex;
    EngineHandle next = FirstControlHandle;
    std::map<EngineHandle, std::shared_ptr<ControlState>> controls;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // never destroyed: workers may outlive main
    return *registry;
}

} // namespace

bool IsControlHandle(EngineHandle handle) { return handle >= FirstControlHandle; }

EngineHandle RegisterControl(const std::shared_ptr<ControlState>& state)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const EngineHandle handle = r.next++;
    state->handle = handle;
    r.controls[handle] = state;
    return handle;
}

std::shared_ptr<ControlState> FindControl(EngineHandle handle)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.controls.find(handle);
    return it == r.controls.end() ? nullptr : it->second;
}

void UnregisterControl(EngineHandle handle)
{
    Registry& r = TheRegistry();
    std::shared_ptr<ControlState> dropped;
    std::lock_guard lock(r.mutex);
    auto it = r.controls.find(handle);
    if (it != r.controls.end()) {
        dropped = std::move(it->second);
        r.controls.erase(it);
    }
}

QWidget* ParentWidgetOf(EngineHandle parent)
{
    if (IsControlHandle(parent)) {
        auto state = FindControl(parent);
        return state ? state->widget.data() : nullptr;
    }
    return WidgetOfHandle(parent);
}

ControlState::ControlState() = default;
ControlState::~ControlState() = default;

void ControlState::Apply(unsigned dirty)
{
    QWidget* w = widget;
    if (!w)
        return;
    std::unique_lock lock(mutex);
    const QRect geometry(x, y, width, height);
    const bool isVisible = visible;
    const bool isEnabled = enabled;
    // Converted only when it changed: moves and texts come many times a second.
    const std::string tipText = (dirty & Dirty::Tips) ? tips : std::string();
    const bool wantsFocus = focused;
    lock.unlock();
    // Qt calls back (focus events, text changes) while we apply: never hold the lock here.
    if (dirty & Dirty::Geometry)
        w->setGeometry(geometry);
    if (dirty & Dirty::Enabled)
        w->setEnabled(isEnabled);
    if (dirty & Dirty::Tips)
        w->setToolTip(PlainTooltip(GbkToQString(tipText)));
    if (dirty & Dirty::Visible)
        w->setVisible(isVisible);
    if (dirty & Dirty::Redraw)
        w->update();
    if (dirty & Dirty::Focus) {
        if (wantsFocus)
            w->setFocus(Qt::OtherFocusReason);
        else if (w->hasFocus())
            w->clearFocus();
    }
}

void ControlState::Changed(unsigned dirty)
{
    m_pending.fetch_or(dirty);
    if (OnToolkitThread()) {
        if (widget)
            Sync();
        return;
    }
    if (!m_posted.exchange(true)) {
        PostToToolkit([self = shared_from_this()] {
            self->m_posted = false;
            self->Sync();
        });
    }
}

void ControlState::Sync()
{
    if (!widget)
        return;
    const unsigned bits = m_pending.exchange(0);
    if (bits)
        Apply(bits);
}

void ControlState::Build()
{
    if (widget)
        return;
    {
        std::lock_guard lock(mutex);
        if (destroyed)
            return;
    }
    QWidget* parentWidget = ParentWidgetOf(parent);
    if (!parentWidget)
        return;
    QWidget* w = BuildWidget(parentWidget);
    if (!w)
        return;
    widget = w;
    new ControlEvents(w, weak_from_this());
    m_pending = 0;
    Apply(Dirty::All & ~Dirty::Focus);
    AfterBuild();
    // Children made on the UI thread while this control's own build was still
    // queued from a worker found no parent widget then; they come up now.
    std::vector<std::weak_ptr<ControlState>> waiting;
    {
        std::lock_guard lock(mutex);
        waiting = children;
    }
    for (auto& weak : waiting)
        if (auto child = weak.lock())
            child->Build();
}

int ControlState::Fire(ToolkitHandler ControlState::*which)
{
    if (ToolkitEventsBlocked())
        return 0;
    ToolkitHandler handler;
    {
        std::lock_guard lock(mutex);
        handler = this->*which;
    }
    return handler ? handler() : 0;
}
