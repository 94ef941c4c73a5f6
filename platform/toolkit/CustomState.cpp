/*
 * Forwards a custom control's messages to the owning control's OnMessage, and makes them into
 * no-ops once ReleaseOwner has detached the owner. Redraw requests become Paint messages. After
 * building, the owner receives Create and then Paint. Before destruction, the timer is stopped and
 * Destroy is sent.
 */
#include "platform/toolkit/CustomState.h"

#include "platform/toolkit/BaseControl.h"
#include "platform/toolkit/CustomWidget.h"

CustomState::CustomState(BaseControl* owner, std::string name, int code)
    : className(std::move(name)), classCode(code), m_owner(owner)
{
}

int CustomState::Send(int message, std::int64_t wParam, std::int64_t lParam)
{
    // The lock is held through OnMessage, so ReleaseOwner waits for a message that is in progress.
    std::lock_guard lock(m_ownerMutex);
    return m_owner ? m_owner->OnMessage(message, wParam, lParam) : 0;
}

void CustomState::ReleaseOwner()
{
    std::lock_guard lock(m_ownerMutex);
    m_owner = nullptr;
}

CustomWidget* CustomState::Custom() const { return static_cast<CustomWidget*>(widget.data()); }

QWidget* CustomState::BuildWidget(QWidget* parentWidget)
{
    return new CustomWidget(parentWidget, std::static_pointer_cast<CustomState>(shared_from_this()));
}

void CustomState::Apply(unsigned dirty)
{
    // Redraw is left out of the base apply because a custom control repaints through its own Paint
    // message.
    ControlState::Apply(dirty & ~Dirty::Redraw);
    if (dirty & Dirty::Redraw)
        Send(ToolkitMessage::Paint);
}

void CustomState::AfterBuild()
{
    Send(ToolkitMessage::Create);
    Send(ToolkitMessage::Paint);
}

void CustomState::BeforeDestroy()
{
    if (CustomWidget* w = Custom())
        w->StopTimer();
    Send(ToolkitMessage::Destroy);
}
