/*
 * Turns a custom control's lifecycle and redraws into messages for its owning BaseControl. Send
 * and ReleaseOwner take the same recursive mutex. A Send already running therefore finishes before
 * the owner is cleared, and a handler may send again on the same thread. AfterBuild sends Create
 * and then Paint. BeforeDestroy stops the view's timer before it sends Destroy.
 */
#include "platform/toolkit/controls/CustomState.h"

#include "platform/toolkit/controls/BaseControl.h"
#include "platform/toolkit/scene/CustomView.h"

CustomState::CustomState(BaseControl* owner, std::string name, int code)
    : className(std::move(name)), classCode(code), m_owner(owner)
{
}

int CustomState::Send(int message, std::int64_t wParam, std::int64_t lParam)
{
    std::lock_guard lock(m_ownerMutex);
    return m_owner ? m_owner->OnMessage(message, wParam, lParam) : 0;
}

void CustomState::ReleaseOwner()
{
    std::lock_guard lock(m_ownerMutex);
    m_owner = nullptr;
}

CustomView* CustomState::Custom() const
{
    return static_cast<CustomView*>(view.data());
}

ControlView* CustomState::BuildView(ControlView& parentView)
{
    return new CustomView(parentView, std::static_pointer_cast<CustomState>(shared_from_this()));
}

void CustomState::Apply(unsigned dirty)
{
    // Redraw is taken out of the base handling and becomes a Paint message to the owner.
    ControlState::Apply(dirty & ~Dirty::Redraw);
    if (dirty & Dirty::Redraw)
        Send(ToolkitMessage::Paint);
}

void CustomState::AfterBuild()
{
    if (CustomView* v = Custom())
        v->Created();
    Send(ToolkitMessage::Create);
    Send(ToolkitMessage::Paint);
}

void CustomState::BeforeDestroy()
{
    if (CustomView* v = Custom())
        v->StopTimer();
    Send(ToolkitMessage::Destroy);
}
