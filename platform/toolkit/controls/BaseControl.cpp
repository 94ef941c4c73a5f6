/*
 * Lets a program-side object operate on a control whose state it shares and does not hold alone.
 * Creation registers the state among its parent's children and builds its view on the UI thread,
 * directly or by posting. Getters read the state under its lock; setters write it and mark what
 * the view must update. Destruction marks the whole subtree destroyed and unregisters it at once,
 * then tears views down on the UI thread.
 */
#include "platform/toolkit/controls/BaseControl.h"

#include <QWidget>

#include "platform/toolkit/scene/ControlHost.h"
#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/controls/CustomState.h"
#include "platform/toolkit/scene/CustomView.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/boxes/PopupMenu.h"
#include "platform/toolkit/ToolkitThread.h"
#include "platform/toolkit/host/ToolkitWindow.h"

// Takes the control's handle now; a control not yet created, or destroyed, gives 0, which
// CreateState refuses.
ToolkitParent::ToolkitParent(const BaseControl& control) : m_handle(control.GetHandle())
{
}

ToolkitParent::ToolkitParent(const ToolkitWindow& window) : m_handle(window.Handle())
{
}

BaseControl::BaseControl() = default;

BaseControl::~BaseControl()
{
    ReleaseOwner();
}

std::shared_ptr<ControlState> BaseControl::State() const
{
    // Returns a copy of the pointer, so the state stays alive for the caller even after a later
    // DetachHandle or re-creation.
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool BaseControl::CreateState(std::shared_ptr<ControlState> state, ToolkitParent parent, int x, int y, int width,
                              int height)
{
    // A null state or a parent handle of 0 fails before anything changes.
    if (!state || parent.Handle() == 0)
        return false;
    // A previous custom state stops talking to this object before m_state is replaced; that
    // control is not destroyed.
    ReleaseOwner();
    StoreGeometry(state, x, y, width, height);
    state->parent = parent.Handle();
    RegisterControl(state);
    LookLocked(FindControl(parent.Handle()), [&](ControlState& p) { p.children.push_back(state); });
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
    }
    // The posted task holds the state by shared pointer, so Build runs even if this object is gone
    // by then.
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

int BaseControl::OnMessage(int, std::int64_t, std::int64_t)
{
    return 0;
}

EngineHandle BaseControl::GetHandle() const
{
    // A control marked destroyed answers 0 even while its state is still held.
    return LookLocked(State(), [](const ControlState& s) { return s.destroyed ? 0 : s.handle; });
}

bool BaseControl::AttachHandle(EngineHandle handle)
{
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
    // Children are swapped out under the lock, so the recursion below never holds a parent's lock
    // while locking a child.
    const bool already = LookLocked(s, [&](ControlState& state) {
        if (state.destroyed)
            return true;
        state.destroyed = true;
        children.swap(state.children);
        return false;
    });
    // An already destroyed state is skipped, so repeated Destroy calls collect nothing twice, nor
    // does a control reached twice.
    if (already)
        return;
    UnregisterControl(s->handle);
    // Parents enter all before their children, so all.front() is the control Destroy was called
    // on.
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
    // Empty when the control was already destroyed; nothing is posted then.
    if (all.empty())
        return;
    // all is copied into the task, which keeps every state alive until the task runs on the UI
    // thread.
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
        // Every state in the subtree drops its view pointer; only the outermost view was hidden
        // and deleted above.
        for (auto& state : all)
            state->view = nullptr;
    };
    if (OnToolkitThread())
        finish();
    else
        PostToToolkit(finish);
}

std::string BaseControl::Text() const
{
    return ReadLocked(State(), &ControlState::text);
}
void BaseControl::Text(const std::string& text)
{
    WriteLocked(State(), &ControlState::text, text, Dirty::Text);
}
std::string BaseControl::Tips() const
{
    return ReadLocked(State(), &ControlState::tips);
}
void BaseControl::Tips(const std::string& tips)
{
    WriteLocked(State(), &ControlState::tips, tips, Dirty::Tips);
}
std::string BaseControl::Flags() const
{
    return ReadLocked(State(), &ControlState::flags);
}
void BaseControl::Flags(const std::string& flags)
{
    WriteLocked(State(), &ControlState::flags, flags, 0);
}
bool BaseControl::Disable() const
{
    // With no state, the default true makes the control answer not disabled.
    return !ReadLocked(State(), &ControlState::enabled, true);
}
void BaseControl::Disable(bool disabled)
{
    WriteLocked(State(), &ControlState::enabled, !disabled, Dirty::Enabled);
}
bool BaseControl::Visible() const
{
    return ReadLocked(State(), &ControlState::visible);
}
void BaseControl::Visible(bool visible)
{
    WriteLocked(State(), &ControlState::visible, visible, Dirty::Visible);
}
int BaseControl::Left() const
{
    return ReadLocked(State(), &ControlState::x);
}
void BaseControl::Left(int x)
{
    WriteLocked(State(), &ControlState::x, x, Dirty::Geometry);
}
int BaseControl::Top() const
{
    return ReadLocked(State(), &ControlState::y);
}
void BaseControl::Top(int y)
{
    WriteLocked(State(), &ControlState::y, y, Dirty::Geometry);
}
int BaseControl::Width() const
{
    return ReadLocked(State(), &ControlState::width);
}
void BaseControl::Width(int width)
{
    WriteLocked(State(), &ControlState::width, std::max(0, width), Dirty::Geometry);
}
int BaseControl::Height() const
{
    return ReadLocked(State(), &ControlState::height);
}
void BaseControl::Height(int height)
{
    WriteLocked(State(), &ControlState::height, std::max(0, height), Dirty::Geometry);
}
int BaseControl::Alp() const
{
    // Reads 255 when there is no state; the setter clamps to 0-255, so 300 becomes 255.
    return ReadLocked(State(), &ControlState::alpha, 255);
}
void BaseControl::Alp(int alpha)
{
    WriteLocked(State(), &ControlState::alpha, std::clamp(alpha, 0, 255), Dirty::Style);
}
bool BaseControl::HasFocus() const
{
    return ReadLocked(State(), &ControlState::focused);
}

void BaseControl::Move(int x, int y, int width, int height)
{
    auto s = State();
    // Changed is called only when StoreGeometry answers true, and then once for all four values.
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
    ChangeLocked(State(), Dirty::Focus, [](ControlState& s) { s.focused = true; });
}

void BaseControl::KillFocus()
{
    ChangeLocked(State(), Dirty::Focus, [](ControlState& s) { s.focused = false; });
}

int BaseControl::ShowMenuAt(PopupMenu& menu)
{
    auto s = State();
    int result = 0;
    // The state and view are read on the UI thread, and the menu is given the host's widget as
    // owner, or none.
    RunOnToolkitAndWait([&] { result = menu.Popup(s && s->view ? &s->view->Host().Widget() : nullptr); });
    return result;
}

void BaseControl::BindClick(ToolkitHandler h)
{
    // Handlers live in the state, so any object attached to the same control replaces the same
    // handler.
    StoreLocked(State(), &ControlState::onClick, std::move(h));
}
void BaseControl::BindDblClick(ToolkitHandler h)
{
    StoreLocked(State(), &ControlState::onDblClick, std::move(h));
}
void BaseControl::BindLButtonUp(ToolkitHandler h)
{
    StoreLocked(State(), &ControlState::onLButtonUp, std::move(h));
}
void BaseControl::BindRButtonUp(ToolkitHandler h)
{
    StoreLocked(State(), &ControlState::onRButtonUp, std::move(h));
}
void BaseControl::BindSetFocus(ToolkitHandler h)
{
    StoreLocked(State(), &ControlState::onSetFocus, std::move(h));
}
void BaseControl::BindKillFocus(ToolkitHandler h)
{
    StoreLocked(State(), &ControlState::onKillFocus, std::move(h));
}

QWidget* BaseControl::Widget() const
{
    auto s = State();
    return s && s->view ? s->view->Widget() : nullptr;
}

void BaseControl::AlpHitTest(bool on)
{
    StoreLocked(StateAs<CustomState>(), &CustomState::alpHitTest, on);
}

void BaseControl::AnimationFramesAndTimer(int frames, int periodMs)
{
    LookLocked(StateAs<CustomState>(), [&](CustomState& s) {
        // Negative frame counts become 0; a period below 0 leaves the stored period.
        s.animationFrames = std::max(0, frames);
        if (periodMs >= 0)
            s.animationPeriodMs = periodMs;
    });
}

void BaseControl::AnimationType(int type)
{
    StoreLocked(StateAs<CustomState>(), &CustomState::animationType, type);
}

bool BaseControl::StartTimer(int periodMs)
{
    auto s = StateAs<CustomState>();
    // Off the UI thread, or without a custom view, no timer starts and false is returned.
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
    // Only custom states have an owner to release; other kinds are left alone.
    auto s = StateAs<CustomState>();
    if (s)
        s->ReleaseOwner();
}
