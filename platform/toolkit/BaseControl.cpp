/*
 * BaseControl is a handle-like front end to a shared ControlState. CreateState fills the state,
 * registers it and links it into its parent's children, then has the toolkit thread build its
 * view. Getters and setters read and write state fields under the state's mutex, and setters
 * report changes through Changed with a dirty bit. Destroy marks the whole subtree destroyed at
 * once, then finishes on the toolkit thread: each custom control is told of its end, children
 * first, and the root view is hidden and deleted later. The control's own pointer to its state is
 * guarded by m_mutex, separately from the state's lock.
 */
#include "platform/toolkit/BaseControl.h"

#include <QWidget>

#include "platform/toolkit/ControlHost.h"
#include "platform/toolkit/ControlState.h"
#include "platform/toolkit/CustomState.h"
#include "platform/toolkit/CustomView.h"
#include "platform/toolkit/LockedState.h"
#include "platform/toolkit/PopupMenu.h"
#include "platform/toolkit/ToolkitThread.h"
#include "platform/toolkit/ToolkitWindow.h"

ToolkitParent::ToolkitParent(const BaseControl& control) : m_handle(control.GetHandle()) {}

ToolkitParent::ToolkitParent(const ToolkitWindow& window) : m_handle(window.Handle()) {}

BaseControl::BaseControl() = default;

// Releasing the owner here keeps a custom state that outlives this control from reaching back into
// a destroyed object.
BaseControl::~BaseControl() { ReleaseOwner(); }

std::shared_ptr<ControlState> BaseControl::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool BaseControl::CreateState(std::shared_ptr<ControlState> state, ToolkitParent parent, int x, int y,
                              int width, int height)
{
    // A parent handle of 0 names nothing, so creation is refused before any state is touched.
    if (!state || parent.Handle() == 0)
        return false;
    // Any custom state the control held before lets go of this control before the new one is
    // bound.
    ReleaseOwner();
    {
        std::lock_guard lock(state->mutex);
        state->x = x;
        state->y = y;
        // Negative sizes are stored as 0.
        state->width = std::max(0, width);
        state->height = std::max(0, height);
    }
    state->parent = parent.Handle();
    RegisterControl(state);
    if (auto parentState = FindControl(parent.Handle())) {
        std::lock_guard lock(parentState->mutex);
        // The parent keeps its children only as weak references, so this list does not keep a
        // child alive.
        parentState->children.push_back(state);
    }
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
    }
    // Off the toolkit thread the build is posted, so CreateState returns before the view exists.
    if (OnToolkitThread())
        state->Build();
    else
        PostToToolkit([state] { state->Build(); });
    return true;
}

bool BaseControl::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& className,
                         int classCode)
{
    return CreateState(std::make_shared<CustomState>(this, className, classCode), parent, x, y, width, height);
}

int BaseControl::OnMessage(int, std::int64_t, std::int64_t) { return 0; }

EngineHandle BaseControl::GetHandle() const
{
    auto s = State();
    if (!s)
        return 0;
    std::lock_guard lock(s->mutex);
    // Once destroyed, a state reports handle 0 even while this control still holds it.
    return s->destroyed ? 0 : s->handle;
}

bool BaseControl::AttachHandle(EngineHandle handle)
{
    // Attaching shares the state of a control already registered under that handle; an unknown
    // handle leaves this control unchanged.
    auto s = FindControl(handle);
    if (!s)
        return false;
    std::lock_guard lock(m_mutex);
    m_state = s;
    return true;
}

void BaseControl::DetachHandle()
{
    std::lock_guard lock(m_mutex);
    m_state.reset();
}

namespace {

// Marks a control and everything inside it destroyed and forgets their handles.
void MarkDestroyed(const std::shared_ptr<ControlState>& s, std::vector<std::shared_ptr<ControlState>>& all)
{
    std::vector<std::weak_ptr<ControlState>> children;
    {
        std::lock_guard lock(s->mutex);
        // The flag makes a second visit a no-op, so a repeated Destroy or a state reached twice is
        // handled once.
        if (s->destroyed)
            return;
        s->destroyed = true;
        children.swap(s->children);
    }
    UnregisterControl(s->handle);
    // States are collected parent first. For a tree A ⊃ B ⊃ C the list is [A, B, C], and the
    // reverse walk in Destroy gives C, B, A.
    all.push_back(s);
    for (auto& weak : children)
        if (auto child = weak.lock())
            MarkDestroyed(child, all);
}

} // namespace

void BaseControl::Destroy()
{
    auto s = State();
    if (!s)
        return;
    std::vector<std::shared_ptr<ControlState>> all;
    MarkDestroyed(s, all);
    // The list is empty when the control was already destroyed, so nothing is posted.
    if (all.empty())
        return;
    // all is captured by copy, which keeps every state alive until the posted work runs.
    auto finish = [all] {
        // Children first, so each custom control hears of its end while its
        // view still exists.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->view)
                (*it)->BeforeDestroy();
        // Deleted later: Destroy may run inside one of the view's own handlers.
        if (ControlView* v = all.front()->view) {
            v->SetVisible(false);
            v->deleteLater();
        }
        // Views are cleared on every state, so Widget() and ShowMenuAt see none afterwards.
        for (auto& state : all)
            state->view = nullptr;
    };
    if (OnToolkitThread())
        finish();
    else
        PostToToolkit(finish);
}

namespace {

// Reads a field of the named state; the default when the object names none.
template <class T> T Read(const std::shared_ptr<ControlState>& s, T ControlState::*field, T fallback = T())
{
    return s ? s->Get(field) : fallback;
}

// Writes a field of the named state and marks the part changed.
template <class T> void Write(const std::shared_ptr<ControlState>& s, T ControlState::*field, T value, unsigned dirty)
{
    if (!s)
        return;
    {
        std::lock_guard lock(s->mutex);
        // An unchanged value notifies nothing, unless the dirty bits ask for a redraw.
        if (s.get()->*field == value && !(dirty & Dirty::Redraw))
            return;
        s.get()->*field = std::move(value);
    }
    s->Changed(dirty);
}

} // namespace

std::string BaseControl::Text() const { return Read(State(), &ControlState::text); }
void BaseControl::Text(const std::string& text) { Write(State(), &ControlState::text, text, Dirty::Text); }
std::string BaseControl::Tips() const { return Read(State(), &ControlState::tips); }
void BaseControl::Tips(const std::string& tips) { Write(State(), &ControlState::tips, tips, Dirty::Tips); }
std::string BaseControl::Flags() const { return Read(State(), &ControlState::flags); }
// Flags are stored with no dirty bit.
void BaseControl::Flags(const std::string& flags) { Write(State(), &ControlState::flags, flags, 0); }
// With no state, enabled reads as true, so the control reports not disabled.
bool BaseControl::Disable() const { return !Read(State(), &ControlState::enabled, true); }
void BaseControl::Disable(bool disabled) { Write(State(), &ControlState::enabled, !disabled, Dirty::Enabled); }
bool BaseControl::Visible() const { return Read(State(), &ControlState::visible); }
void BaseControl::Visible(bool visible) { Write(State(), &ControlState::visible, visible, Dirty::Visible); }
int BaseControl::Left() const { return Read(State(), &ControlState::x); }
void BaseControl::Left(int x) { Write(State(), &ControlState::x, x, Dirty::Geometry); }
int BaseControl::Top() const { return Read(State(), &ControlState::y); }
void BaseControl::Top(int y) { Write(State(), &ControlState::y, y, Dirty::Geometry); }
int BaseControl::Width() const { return Read(State(), &ControlState::width); }
void BaseControl::Width(int width) { Write(State(), &ControlState::width, std::max(0, width), Dirty::Geometry); }
int BaseControl::Height() const { return Read(State(), &ControlState::height); }
void BaseControl::Height(int height) { Write(State(), &ControlState::height, std::max(0, height), Dirty::Geometry); }
int BaseControl::Alp() const { return Read(State(), &ControlState::alpha, 255); }
// Opacity is kept within 0 to 255, and 255 is also what a control without state reports.
void BaseControl::Alp(int alpha) { Write(State(), &ControlState::alpha, std::clamp(alpha, 0, 255), Dirty::Style); }
bool BaseControl::HasFocus() const { return Read(State(), &ControlState::focused); }

void BaseControl::Move(int x, int y, int width, int height)
{
    auto s = State();
    // Changed runs only when StoreGeometry reports that it stored something.
    if (StoreGeometry(s, x, y, width, height))
        s->Changed(Dirty::Geometry);
}

void BaseControl::Redraw()
{
    if (auto s = State())
        s->Changed(Dirty::Redraw);
}

void BaseControl::SetFocus()
{
    if (auto s = State()) {
        {
            std::lock_guard lock(s->mutex);
            // The flag is set and the change reported even when focus was already in that state.
            s->focused = true;
        }
        s->Changed(Dirty::Focus);
    }
}

void BaseControl::KillFocus()
{
    if (auto s = State()) {
        {
            std::lock_guard lock(s->mutex);
            s->focused = false;
        }
        s->Changed(Dirty::Focus);
    }
}

int BaseControl::ShowMenuAt(PopupMenu& menu)
{
    auto s = State();
    int result = 0;
    // The menu runs on the toolkit thread while this caller waits. Without a view it pops up with
    // no parent widget. The result is 0 when nothing set it.
    RunOnToolkitAndWait([&] { result = menu.Popup(s && s->view ? &s->view->Host().Widget() : nullptr); });
    return result;
}

namespace {
void Bind(const std::shared_ptr<ControlState>& s, ToolkitHandler ControlState::*which, ToolkitHandler handler)
{
    if (!s)
        return;
    std::lock_guard lock(s->mutex);
    // Binding replaces any earlier handler of the same kind; without a state it does nothing.
    s.get()->*which = std::move(handler);
}
} // namespace

void BaseControl::BindClick(ToolkitHandler h) { Bind(State(), &ControlState::onClick, std::move(h)); }
void BaseControl::BindDblClick(ToolkitHandler h) { Bind(State(), &ControlState::onDblClick, std::move(h)); }
void BaseControl::BindLButtonUp(ToolkitHandler h) { Bind(State(), &ControlState::onLButtonUp, std::move(h)); }
void BaseControl::BindRButtonUp(ToolkitHandler h) { Bind(State(), &ControlState::onRButtonUp, std::move(h)); }
void BaseControl::BindSetFocus(ToolkitHandler h) { Bind(State(), &ControlState::onSetFocus, std::move(h)); }
void BaseControl::BindKillFocus(ToolkitHandler h) { Bind(State(), &ControlState::onKillFocus, std::move(h)); }

QWidget* BaseControl::Widget() const
{
    auto s = State();
    return s && s->view ? s->view->Widget() : nullptr;
}

void BaseControl::AlpHitTest(bool on)
{
    if (auto s = StateAs<CustomState>()) {
        std::lock_guard lock(s->mutex);
        s->alpHitTest = on;
    }
}

void BaseControl::AnimationFramesAndTimer(int frames, int periodMs)
{
    if (auto s = StateAs<CustomState>()) {
        std::lock_guard lock(s->mutex);
        // Negative frame counts become 0; a negative period leaves the current one in place.
        s->animationFrames = std::max(0, frames);
        if (periodMs >= 0)
            s->animationPeriodMs = periodMs;
    }
}

void BaseControl::AnimationType(int type)
{
    if (auto s = StateAs<CustomState>()) {
        std::lock_guard lock(s->mutex);
        s->animationType = type;
    }
}

bool BaseControl::StartTimer(int periodMs)
{
    auto s = StateAs<CustomState>();
    // Timers work only on the toolkit thread with a built custom view; any other case gives false.
    CustomView* v = s && OnToolkitThread() ? s->Custom() : nullptr;
    return v && v->StartTimer(periodMs);
}

void BaseControl::StopTimer()
{
    auto s = StateAs<CustomState>();
    if (CustomView* v = s && OnToolkitThread() ? s->Custom() : nullptr)
        v->StopTimer();
}

void BaseControl::ReleaseOwner()
{
    // Only a custom state has an owner to release; other states are left alone.
    auto s = StateAs<CustomState>();
    if (s)
        s->ReleaseOwner();
}
