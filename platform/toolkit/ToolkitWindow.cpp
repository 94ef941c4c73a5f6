/*
 * Lets a ToolkitWindow drive a host window found by handle. BindWindow attaches it to the
 * WindowState it shares with the widget. From then on, getters read the state under its mutex.
 * Setters store into the state first, then hand the widget a change on the UI thread. Readers on
 * any thread therefore see the stored values at once, and the widget catches up when the UI thread
 * runs the change.
 */
#include "platform/toolkit/ToolkitWindow.h"

#include "platform/toolkit/HostWindowWidget.h"
#include "platform/toolkit/LockedState.h"
#include "platform/toolkit/PopupMenu.h"
#include "platform/toolkit/ToolkitText.h"
#include "platform/toolkit/ToolkitThread.h"

namespace {

// Runs a change on the window's widget on the UI thread (queued from workers).
void OnWidget(const std::shared_ptr<WindowState>& s, std::function<void(HostWindowWidget&)> change)
{
    if (!s)
        return;
    // The change runs only if the widget still exists when the UI thread reaches it; capturing s
    // keeps the state alive until then.
    auto run = [s, change = std::move(change)] {
        if (HostWindowWidget* w = s->widget)
            change(*w);
    };
    // On the UI thread the change runs at once, so the caller sees its effect on return; from
    // other threads it is queued behind earlier work.
    if (OnToolkitThread())
        run();
    else
        PostToToolkit(run);
}

} // namespace

ToolkitWindow::ToolkitWindow() = default;
ToolkitWindow::~ToolkitWindow() = default;

std::shared_ptr<WindowState> ToolkitWindow::State() const
{
    // m_mutex guards only the pointer; the state's fields are under the state's own mutex.
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool ToolkitWindow::BindWindow(WindowHandle window, const WindowAttributes& attributes)
{
    auto s = FindHostWindow(window);
    if (!s)
        return false;
    {
        std::lock_guard lock(s->mutex);
        s->attributes = attributes;
        s->bound = true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_state = s;
    }
    // The caption buttons must exist when BindWindow returns: callers reach them next.
    RunOnToolkitAndWait([s] {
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

std::string ToolkitWindow::Title() const { return ReadLocked(State(), &WindowState::title); }

void ToolkitWindow::Title(const std::string& title)
{
    auto s = State();
    if (!s)
        return;
    {
        std::lock_guard lock(s->mutex);
        // An unchanged title queues nothing.
        if (s->title == title)
            return;
        s->title = title;
    }
    OnWidget(s, [s](HostWindowWidget& w) {
        // The title is read again when the change runs, so a queued change shows the latest title,
        // not the one it was queued with.
        w.setWindowTitle(ShownText(GbkToQString(ReadLocked(s, &WindowState::title)), 1000));
        w.update();
    });
}

namespace {

// Changes the stored geometry in one step under the lock (a setter of one field never writes
// back a stale read of the others) and gives it to the widget on the UI thread.
void ChangeGeometry(const std::shared_ptr<WindowState>& s, const std::function<void(WindowState&)>& change)
{
    if (!s)
        return;
    {
        std::lock_guard lock(s->mutex);
        change(*s);
        // Negative sizes are stored as 0, so Width(-5) reads back 0.
        s->width = std::max(0, s->width);
        s->height = std::max(0, s->height);
        ++s->queuedGeometry;
    }
    // The latest values win, however many changes are queued; from then on the widget's
    // own events report its geometry again.
    OnWidget(s, [s](HostWindowWidget& w) {
        QRect target;
        {
            std::lock_guard lock(s->mutex);
            target = QRect(s->x, s->y, s->width, s->height);
            // Example: Left then Width make the count 2. The first queued change applies both
            // values and resets the count to 0. The second finds the geometry already matching and
            // skips setGeometry.
            s->queuedGeometry = 0;
        }
        if (w.geometry() != target)
            w.setGeometry(target);
    });
}

} // namespace

int ToolkitWindow::Left() const { return ReadLocked(State(), &WindowState::x); }
int ToolkitWindow::Top() const { return ReadLocked(State(), &WindowState::y); }
int ToolkitWindow::Width() const { return ReadLocked(State(), &WindowState::width); }
int ToolkitWindow::Height() const { return ReadLocked(State(), &WindowState::height); }
void ToolkitWindow::Left(int x) { ChangeGeometry(State(), [x](WindowState& s) { s.x = x; }); }
void ToolkitWindow::Top(int y) { ChangeGeometry(State(), [y](WindowState& s) { s.y = y; }); }
void ToolkitWindow::Width(int width) { ChangeGeometry(State(), [width](WindowState& s) { s.width = width; }); }
void ToolkitWindow::Height(int height) { ChangeGeometry(State(), [height](WindowState& s) { s.height = height; }); }

void ToolkitWindow::Move(int x, int y, int width, int height)
{
    // All four fields change under one lock, so no reader sees a mix of old and new geometry.
    ChangeGeometry(State(), [&](WindowState& s) {
        s.x = x;
        s.y = y;
        s.width = width;
        s.height = height;
    });
}

void ToolkitWindow::Show(int effect)
{
    auto s = State();
    // Unlike Visible(bool), the opening effect is queued whatever StoreLocked returns.
    StoreLocked(s, &WindowState::visible, true);
    OnWidget(s, [effect](HostWindowWidget& w) { w.ShowWithEffect(effect); });
}

bool ToolkitWindow::Visible() const { return ReadLocked(State(), &WindowState::visible); }

void ToolkitWindow::Visible(bool visible)
{
    auto s = State();
    if (!StoreLocked(s, &WindowState::visible, visible))
        return;
    OnWidget(s, [visible](HostWindowWidget& w) { w.setVisible(visible); });
}

void ToolkitWindow::SetCloseAnimation(int effect)
{
    StoreLocked(State(), &WindowState::closeEffect, effect);
}

int ToolkitWindow::ShowState() const { return ReadLocked(State(), &WindowState::showState); }

EngineHandle ToolkitWindow::GetCaptionControl(int typeBit) const
{
    auto s = State();
    if (!s)
        return 0;
    std::lock_guard lock(s->mutex);
    auto it = s->captionButtons.find(typeBit);
    // 0 when the window has no caption button for that type bit.
    return it == s->captionButtons.end() ? 0 : it->second;
}

void ToolkitWindow::SetBackground(const std::string& picture)
{
    auto s = State();
    if (!s)
        return;
    {
        std::lock_guard lock(s->mutex);
        s->attributes.background = picture;
    }
    OnWidget(s, [](HostWindowWidget& w) { w.ApplyBackground(); });
}

void ToolkitWindow::SetIcon(const std::string& picture)
{
    auto s = State();
    if (!StoreLocked(s, &WindowState::icon, picture))
        return;
    OnWidget(s, [](HostWindowWidget& w) { w.ApplyIcon(); });
}

int ToolkitWindow::ShowMenuAt(PopupMenu& menu)
{
    auto s = State();
    int result = 0;
    // Shows the menu on the UI thread, owned by the window's widget, or by none when unbound or
    // the widget is gone; it blocks until the menu returns its chosen position.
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

// Only posts the close: it returns before the widget has closed and does nothing for a handle
// IsWindow rejects.
void ToolkitWindow::Close() { PostCloseWindow(Handle()); }

QWidget* ToolkitWindow::Widget() const
{
    auto s = State();
    return s ? s->widget.data() : nullptr;
}
