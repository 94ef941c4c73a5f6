/*
 * Implements ToolkitWindow by reading and changing the shared WindowState that BindWindow finds
 * from a host window's handle. Reads go through the state's lock helpers. Changes that the widget
 * must redraw set a WindowDirty bit with the new value, for the widget to take on the UI thread;
 * StoreLocked sets fields that need no redraw. The object's own m_mutex guards only which state it
 * is bound to, so each call takes one copy of that pointer first. BindWindow and ShowMenuAt run
 * their widget work on the toolkit thread and wait for it.
 */
#include "platform/toolkit/host/ToolkitWindow.h"

#include "platform/toolkit/host/HostWindowWidget.h"
#include "platform/toolkit/model/HandleRegistry.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/boxes/PopupMenu.h"
#include "platform/toolkit/ToolkitThread.h"

ToolkitWindow::ToolkitWindow() = default;
ToolkitWindow::~ToolkitWindow() = default;

std::shared_ptr<WindowState> ToolkitWindow::State() const
{
    // Returns a shared copy, so the caller keeps the state alive even if a later BindWindow
    // replaces m_state.
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool ToolkitWindow::BindWindow(WindowHandle window, const WindowAttributes& attributes)
{
    auto s = FindHostWindow(window);
    if (!s)
        return false;
    // The attributes are stored before m_state is set, so a call that already sees the binding
    // also finds them.
    LookLocked(s, [&](WindowState& w) {
        w.attributes = attributes;
        w.bound = true;
    });
    {
        std::lock_guard lock(m_mutex);
        m_state = s;
    }
    // The caption buttons must exist when BindWindow returns: callers reach them next.
    RunOnToolkitAndWait([s] {
        // With no widget yet or one already gone, nothing is applied here and the attributes stay
        // in the state.
        if (HostWindowWidget* w = s->widget)
            w->ApplyAttributes();
    });
    return true;
}

WindowHandle ToolkitWindow::Handle() const
{
    auto s = State();
    return s ? s->handle : 0;
}

std::string ToolkitWindow::Title() const
{
    return ReadLocked(State(), &WindowState::title);
}

void ToolkitWindow::Title(const std::string& title)
{
    WriteLocked(State(), &WindowState::title, title, WindowDirty::Title);
}

int ToolkitWindow::Left() const
{
    return ReadLocked(State(), &WindowState::x);
}
int ToolkitWindow::Top() const
{
    return ReadLocked(State(), &WindowState::y);
}
int ToolkitWindow::Width() const
{
    return ReadLocked(State(), &WindowState::width);
}
int ToolkitWindow::Height() const
{
    return ReadLocked(State(), &WindowState::height);
}
namespace {

// Changes the stored geometry in one step under the lock (a setter of one field never writes
// back a stale read of the others); the widget takes the latest values, however many came.
void ChangeWindowGeometry(const std::shared_ptr<WindowState>& s, const std::function<void(WindowState&)>& change)
{
    // An unbound object has a null state; the change is then dropped.
    if (s)
        s->ChangeGeometry(change);
}

} // namespace

void ToolkitWindow::Left(int x)
{
    // Only x changes inside the locked step, so Left(100) and Width(300) from two threads both
    // land.
    ChangeWindowGeometry(State(), [x](WindowState& s) { s.x = x; });
}
void ToolkitWindow::Top(int y)
{
    ChangeWindowGeometry(State(), [y](WindowState& s) { s.y = y; });
}
void ToolkitWindow::Width(int width)
{
    ChangeWindowGeometry(State(), [width](WindowState& s) { s.width = width; });
}
void ToolkitWindow::Height(int height)
{
    ChangeWindowGeometry(State(), [height](WindowState& s) { s.height = height; });
}

void ToolkitWindow::Move(int x, int y, int width, int height)
{
    ChangeWindowGeometry(State(), [&](WindowState& s) {
        s.x = x;
        s.y = y;
        s.width = width;
        s.height = height;
    });
}

void ToolkitWindow::Show(int effect)
{
    ChangeLocked(State(), WindowDirty::Show, [effect](WindowState& s) {
        // visible becomes true at once, so Visible() reads true before the widget has shown.
        s.visible = s.wantVisible = s.showRequested = true;
        s.showEffect = effect;
    });
}

bool ToolkitWindow::Visible() const
{
    return ReadLocked(State(), &WindowState::visible);
}

void ToolkitWindow::Visible(bool visible)
{
    ChangeLocked(State(), WindowDirty::Visible, [visible](WindowState& s) {
        s.visible = s.wantVisible = visible;
        // A hide cancels a show not yet made; a show after a show keeps its effect.
        if (!visible)
            s.showRequested = false;
    });
}

void ToolkitWindow::SetCloseAnimation(int effect)
{
    StoreLocked(State(), &WindowState::closeEffect, effect);
}

int ToolkitWindow::ShowState() const
{
    return ReadLocked(State(), &WindowState::showState);
}

EngineHandle ToolkitWindow::GetCaptionControl(int typeBit) const
{
    return LookLocked(State(), [typeBit](const WindowState& s) -> EngineHandle {
        auto it = s.captionButtons.find(typeBit);
        // A type bit with no caption button gives 0, as does a combination of bits that was never
        // stored as a key.
        return it == s.captionButtons.end() ? 0 : it->second;
    });
}

void ToolkitWindow::SetBackground(const std::string& picture)
{
    ChangeLocked(State(), WindowDirty::Background, [&](WindowState& s) { s.attributes.background = picture; });
}

void ToolkitWindow::SetIcon(const std::string& picture)
{
    ChangeLocked(State(), WindowDirty::Icon, [&](WindowState& s) { s.icon = picture; });
}

int ToolkitWindow::ShowMenuAt(PopupMenu& menu)
{
    auto s = State();
    int result = 0;
    // Capturing by reference works because the call waits; with no state or widget, the menu gets
    // a nullptr parent.
    RunOnToolkitAndWait([&] { result = menu.Popup(s ? static_cast<QWidget*>(s->widget.data()) : nullptr); });
    return result;
}

void ToolkitWindow::BindClose(ToolkitHandler handler)
{
    StoreLocked(State(), &WindowState::onClose, std::move(handler));
}

void ToolkitWindow::BindMove(ToolkitHandler handler)
{
    StoreLocked(State(), &WindowState::onMove, std::move(handler));
}

void ToolkitWindow::Close()
{
    // An unbound object posts handle 0.
    PostCloseWindow(Handle());
}

QWidget* ToolkitWindow::Widget() const
{
    auto s = State();
    return s ? s->widget.data() : nullptr;
}
