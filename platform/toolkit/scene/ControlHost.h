#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QRegion>

#include "platform/toolkit/scene/ControlView.h"

class QHelpEvent;
class QMouseEvent;
class QPainter;
class QWidget;

// The windowless controls of one host window: their tree, drawn in one pass in the host's
// paint event, and the mouse, tooltips and focus handed to the control under the point as Qt
// would hand them to child widgets (a press the control does not take goes to its parent and
// at last to the host; the control that took a press keeps the mouse until the release).
class ControlHost
{
  public:
    explicit ControlHost(QWidget& widget);
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    QWidget& Widget() const { return m_widget; }
    // The view the host's top-level controls go into; it spans the host.
    ControlView& Root() const { return *m_root; }
    // The host changed size.
    void Resize(const QSize& size);

    // Paints the controls over what the host painted already.
    void Paint(QPainter& painter, const QRegion& dirty);
    // Repaints part of the host (host coordinates).
    void Update(const QRegion& region);
    // The topmost shown control under the point (host coordinates), null for none.
    ControlView* ViewAt(const QPoint& at) const;

    // Hands a mouse event to the controls; false when none took it (the host's own).
    bool Mouse(QMouseEvent& event);
    // The mouse left the host.
    void Left();
    // Shows the tooltip of the control under the point; false when none has one.
    bool ToolTip(const QHelpEvent& event);
    // A view moved, hid or goes away: the mouse and the focus let go of what no longer shows.
    void Forget(const ControlView& view, bool goingAway);
    // Whether the view is one the mouse is over.
    bool IsUnderMouse(const ControlView& view) const;
    // The control holding the keyboard focus: a windowless one through the host, or one whose
    // real widget has it. The host is the one that keeps it and tells the controls.
    ControlView* Focused() const { return m_focused; }
    // Gives the focus to a windowless control (null: to none).
    void SetFocused(ControlView* view);
    // Qt gave the view's real widget the focus (true) or took it away.
    void WidgetFocused(ControlView& view, bool in);

  private:
    class RootView;
    void PaintChildren(QPainter& painter, const ControlView& view, const QPoint& offset, const QRect& clip,
                       const QRegion& dirty) const;
    void PaintView(QPainter& painter, const ControlView& view, const QRect& here, const QRect& clip,
                   const QRegion& dirty) const;
    ControlView* ViewIn(ControlView& view, const QPoint& at) const;
    void Hover(ControlView* under, const QPoint& at);
    bool Deliver(ControlView* view, MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held);
    void ShowCursorOf(ControlView* under);

    QWidget& m_widget;
    std::unique_ptr<ControlView> m_root;
    std::vector<QPointer<ControlView>> m_hovered; // innermost first
    QPointer<ControlView> m_grabber;
    bool m_grabbed = false;
    QPointer<ControlView> m_focused;
    std::optional<Qt::CursorShape> m_cursor;
    bool m_closing = false;
};
