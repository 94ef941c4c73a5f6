#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QString>

class ControlHost;
class QPainter;
class QWidget;

// Where a control's mouse event came from: a press, a release, a double click or a move.
enum class MouseKind { Press, Release, DoubleClick, Move };

// A control drawn by its host window instead of by a window of its own: its place in the
// host's tree of controls (children in z-order, the last on top, each clipped to its parent),
// its looks and its answers to the mouse. Hundreds of them cost what hundreds of small
// objects cost; a hidden one, or one outside the visible part of its host, costs nothing
// when it or its parent moves. UI thread only. A view owns its children.
class ControlView : public QObject
{
  public:
    // A view inside the parent, on top of its siblings (below those that stay on top).
    explicit ControlView(ControlView* parent);
    ~ControlView() override;
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    ControlHost& Host() const { return *m_host; }
    ControlView* Parent() const { return m_parent; }
    const std::vector<ControlView*>& Children() const { return m_children; }

    // Position and size relative to the parent.
    const QRect& Geometry() const { return m_geometry; }
    void SetGeometry(const QRect& geometry);
    QRect Rect() const { return QRect(QPoint(0, 0), m_geometry.size()); }
    // Whether it is set visible, and whether it and every ancestor is.
    bool IsHidden() const { return m_hidden; }
    bool IsVisible() const;
    void SetVisible(bool visible);
    // Whether it and every ancestor is enabled.
    bool IsEnabled() const;
    void SetEnabled(bool enabled);
    // The tooltip, shown while the mouse rests on it.
    const QString& ToolTip() const { return m_toolTip; }
    virtual void SetToolTip(const QString& tip) { m_toolTip = tip; }
    // The cursor over it (none: the parent's).
    std::optional<Qt::CursorShape> cursor;
    // Told when a windowless control gains (true) or loses the keyboard focus.
    std::function<void(bool)> focusChanged;
    // Kept above siblings made later (the caption buttons).
    bool stayOnTop = false;

    // Its top-left corner in host coordinates.
    QPoint HostOffset() const;
    // Its rectangle in host coordinates, and the part of it its ancestors and the host let show
    // (empty when hidden).
    QRect HostRect() const { return QRect(HostOffset(), m_geometry.size()); }
    QRect ShownHostRect() const;
    // Whether the mouse is over it (or over one of its children).
    bool UnderMouse() const;
    // Repaints it, or a part of it (local coordinates).
    void Update();
    void Update(const QRect& part);
    // The host's pixel ratio.
    qreal DevicePixelRatio() const;

    // Draws itself (local coordinates; the painter is clipped to what needs painting).
    virtual void Paint(QPainter& painter, const QRect& dirty);
    // Whether it draws anything of its own (a page draws only its children).
    virtual bool Paints() const { return true; }
    // Paints its children for a view that keeps them as a picture: onto the painter (at the
    // view's origin), the part given (local coordinates), as the host would paint them.
    using ChildrenPainter = std::function<void(QPainter& painter, const QRect& part)>;
    // Whether it paints its children itself (from a picture it keeps of them) instead of the host.
    virtual bool PaintsChildren() const { return false; }
    // Shows the dirty part of its children (local coordinates, the painter at its origin and
    // clipped to it), with drawChildren where it has no picture of them.
    virtual void ShowChildren(QPainter& painter, const QRect& dirty, const ChildrenPainter& drawChildren);
    // Something inside it changed its looks in that rectangle (local coordinates, not clipped to
    // what shows): told to every ancestor of the view that changed.
    virtual void ChildrenChanged(const QRect&) {}
    // Whether its Paint draws only inside the dirty rectangle and leaves the painter's state as
    // it found it: the host then needs neither to clip it nor to save the painter for it.
    virtual bool PaintsWithin() const { return false; }
    // The text it shows, for whoever checks what is drawn.
    virtual QString ShownText() const { return {}; }
    // A mouse event at the point (local coordinates); false passes it on to the parent.
    virtual bool Mouse(MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held);
    // The mouse came over it or left it (local coordinates).
    virtual void Hover(bool over, const QPoint& at);
    // Its or an ancestor's enabled state changed.
    virtual void EnabledChanged() { Update(); }
    // Its size changed.
    virtual void Resized() {}
    // Where it shows on the host may have changed: it or an ancestor moved, showed or hid.
    virtual void Placed() {}
    // Keyboard focus: a windowless control holds it through its host.
    virtual void SetFocus(bool focused);
    // The real widget behind it, when it has one.
    virtual QWidget* Widget() const { return nullptr; }

  protected:
    // The root view of a host.
    explicit ControlView(ControlHost& host);
    // A view with a real widget comes (1) or goes (-1): its ancestors must tell it of moves.
    void CountWidget(int change);

  private:
    friend class ControlHost;
    // The rectangles it and its children draw on, in its own coordinates; kept until one of
    // them changes, so that moving a strip of hundreds of comments walks none of them.
    const std::vector<QRect>& LocalInk() const;
    // Where each child shows in this view, in z-order (a null rectangle for a hidden one): kept
    // beside the children so that a paint or a hit test passes over those far away without
    // touching them.
    void PlaceSlot();
    // It or something inside it changed place: what it and its ancestors drew on is unknown.
    void InkChanged();
    // The part of the host it and its children draw on (host coordinates).
    QRegion Ink() const;
    // Tells it and its children that their place changed.
    void PlaceSubtree();
    // Repaints the region of the host, after telling the ancestors that what it covers
    // (host coordinates, unclipped) looks different now.
    void Repaint(const QRegion& region, std::initializer_list<QRect> covered);
    void EnableSubtree();

    ControlHost* m_host;
    ControlView* m_parent = nullptr;
    std::vector<ControlView*> m_children;
    std::vector<QRect> m_slots;
    QRect m_geometry;
    QString m_toolTip;
    bool m_hidden = false;
    bool m_disabled = false;
    bool m_dying = false;
    int m_widgets = 0; // views with a real widget in this subtree
    mutable std::vector<QRect> m_ink;
    mutable bool m_inkKnown = false;
};
