/*
 * Keeps a registry from control handles to control states, whose handles start at 2^40 so they can
 * be told apart from window handles. Changes are recorded as dirty bits. On the UI thread they are
 * applied at once; from other threads they are posted as a single Sync that applies the
 * accumulated bits. Build creates the view under the parent's view, applies everything except
 * focus, and then builds children that were waiting for it. Handlers are copied under the mutex
 * and called outside it.
 */
#include "platform/toolkit/ControlState.h"

#include <map>

#include "platform/system/WindowHandles.h"
#include "platform/toolkit/ControlHost.h"
#include "platform/toolkit/HostWindowWidget.h"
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
    // The registry holds shared pointers, so a registered state lives at least until it is
    // unregistered.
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
    // Handles only count upward and are never reused.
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
    // This is declared before the lock guard, so the dropped state is destroyed after the registry
    // mutex is released, and its destructor never runs under that lock.
    std::shared_ptr<ControlState> dropped;
    std::lock_guard lock(r.mutex);
    auto it = r.controls.find(handle);
    if (it != r.controls.end()) {
        dropped = std::move(it->second);
        r.controls.erase(it);
    }
}

ControlView* ParentViewOf(EngineHandle parent)
{
    // A control parent yields its own view. Any other handle must be a host window, whose root
    // view is used; otherwise the result is null.
    if (IsControlHandle(parent)) {
        auto state = FindControl(parent);
        return state ? state->view.data() : nullptr;
    }
    auto* host = dynamic_cast<HostWindowWidget*>(WidgetOfHandle(parent));
    return host ? &host->Controls().Root() : nullptr;
}

void ReportFocus(const std::weak_ptr<ControlState>& control, bool in)
{
    auto s = control.lock();
    if (!s)
        return;
    {
        // The flag is stored under the lock, and the handler is fired after the lock is released.
        std::lock_guard lock(s->mutex);
        s->focused = in;
    }
    s->Fire(in ? &ControlState::onSetFocus : &ControlState::onKillFocus);
}

ControlState::ControlState() = default;
ControlState::~ControlState() = default;

void ControlState::Apply(unsigned dirty)
{
    ControlView* v = view;
    if (!v)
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
        v->SetGeometry(geometry);
    if (dirty & Dirty::Enabled)
        v->SetEnabled(isEnabled);
    if (dirty & Dirty::Tips)
        v->SetToolTip(PlainTooltip(GbkToQString(tipText)));
    if (dirty & Dirty::Visible)
        v->SetVisible(isVisible);
    if (dirty & Dirty::Redraw)
        v->Update();
    if (dirty & Dirty::Focus)
        v->SetFocus(wantsFocus);
}

// Bits are ORed into the pending set. On the UI thread without a view, they simply wait, because
// Build clears them and applies everything.
void ControlState::Changed(unsigned dirty)
{
    m_pending.fetch_or(dirty);
    if (OnToolkitThread()) {
        if (view)
            Sync();
        return;
    }
    // Only one post is in flight at a time. For example, three changes from a worker before the UI
    // thread runs lead to one Sync carrying all their bits.
    if (!m_posted.exchange(true)) {
        // The captured shared pointer keeps the state alive until the task runs.
        PostToToolkit([self = shared_from_this()] {
            // The flag is cleared before Sync, so a change that arrives during Sync posts again
            // instead of being lost.
            self->m_posted = false;
            self->Sync();
        });
    }
}

void ControlState::Sync()
{
    if (!view)
        return;
    // The exchange takes every pending bit and clears the set in one atomic step.
    const unsigned bits = m_pending.exchange(0);
    if (bits)
        Apply(bits);
}

void ControlState::Build()
{
    if (view)
        return;
    {
        std::lock_guard lock(mutex);
        if (destroyed)
            return;
    }
    ControlView* parentView = ParentViewOf(parent);
    if (!parentView)
        return;
    ControlView* v = BuildView(*parentView);
    if (!v)
        return;
    view = v;
    v->focusChanged = [weak = weak_from_this()](bool in) { ReportFocus(weak, in); };
    // Any bits pending from before the build are covered by the full apply that follows. Focus is
    // left out so building never moves keyboard focus.
    m_pending = 0;
    Apply(Dirty::All & ~Dirty::Focus);
    AfterBuild();
    // Children made on the UI thread while this control's own build was still
    // queued from a worker found no parent view then; they come up now.
    std::vector<std::weak_ptr<ControlState>> waiting;
    {
        std::lock_guard lock(mutex);
        waiting = children;
    }
    for (auto& weak : waiting)
        if (auto child = weak.lock())
            child->Build();
}

// Returns the handler's result, or 0 when events are blocked or no handler is set.
int ControlState::Fire(ToolkitHandler ControlState::*which)
{
    if (ToolkitEventsBlocked())
        return 0;
    ToolkitHandler handler;
    {
        std::lock_guard lock(mutex);
        // The handler is copied so it runs without the lock held and can itself change the state.
        handler = this->*which;
    }
    return handler ? handler() : 0;
}
