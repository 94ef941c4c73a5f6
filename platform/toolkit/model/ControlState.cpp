#include "platform/toolkit/model/ControlState.h"

#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "platform/toolkit/look/ToolkitText.h"

void ReportFocus(const std::weak_ptr<ControlState>& control, bool in)
{
    auto s = control.lock();
    if (!s)
        return;
    StoreLocked(s, &ControlState::focused, in);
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
    DropPending();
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
