/*
 * Turns one QWidget into the surface for a tree of windowless ControlViews and routes its
 * painting, mouse, hover, cursor, tooltip and focus through that tree. Paint walks each view's
 * slots from the root, painting every child that meets the dirty region either directly or through
 * ShowChildren when the view paints its children itself. Mouse finds the deepest view under the
 * point, keeps it as the grabber from the first press until no button is held, and passes each
 * event up through parents until one takes it. Hover keeps the chain of views under the mouse,
 * innermost first, and Forget drops views that go away or hide from that chain, the grab and the
 * focus. m_closing, set as the host is destroyed, makes painting, updates, hover and focus
 * requests do nothing while the root's subtree is torn down.
 */
#include "platform/toolkit/scene/ControlHost.h"

#include <algorithm>

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

// The root spans the host and draws nothing itself.
class ControlHost::RootView : public ControlView
{
  public:
    explicit RootView(ControlHost& host) : ControlView(host) {}
    bool Paints() const override { return false; }
};

ControlHost::ControlHost(QWidget& widget) : m_widget(widget), m_root(std::make_unique<RootView>(*this))
{
    // The root covers the whole widget from (0,0), so hit tests and painting can start from it.
    m_root->SetGeometry(QRect(QPoint(0, 0), widget.size()));
}

ControlHost::~ControlHost()
{
    // Set before the root goes, so that Update, Paint, Forget and SetFocused called back while its
    // subtree is destroyed return at once instead of touching the widget or the lists.
    m_closing = true;
    m_root.reset();
}

void ControlHost::Resize(const QSize& size)
{
    m_root->SetGeometry(QRect(QPoint(0, 0), size));
    m_root->PlaceSubtree();
}

void ControlHost::Update(const QRegion& region)
{
    if (!m_closing && !region.isEmpty())
        m_widget.update(region);
}

void ControlHost::Paint(QPainter& painter, const QRegion& dirty)
{
    if (m_closing)
        return;
    // Starts from the root's children with no offset and the whole widget as the clip.
    PaintChildren(painter, *m_root, QPoint(0, 0), m_widget.rect(), dirty);
}

void ControlHost::PaintChildren(QPainter& painter, const ControlView& view, const QPoint& offset, const QRect& clip,
                                const QRegion& dirty) const
{
    // The slots say where each child lies without a visit to the child itself.
    for (std::size_t i = 0; i < view.m_slots.size(); ++i) {
        const QRect& slot = view.m_slots[i];
        // A null slot is skipped: there is nothing of that child to paint.
        if (slot.isNull())
            continue;
        // For example a slot (10,10,50,20) under an offset of (100,0) lies at (110,10,50,20); it
        // is painted only when its clipped part meets the dirty region.
        const QRect here = slot.translated(offset);
        const QRect shown = here & clip;
        if (!shown.isEmpty() && dirty.intersects(shown))
            PaintView(painter, *view.m_children[i], here, shown, dirty);
    }
}

void ControlHost::PaintView(QPainter& painter, const ControlView& view, const QRect& here, const QRect& clip,
                            const QRegion& dirty) const
{
    if (view.Paints()) {
        auto& drawn = const_cast<ControlView&>(view);
        // The dirty bounding rectangle cut to the clip, in the view's own coordinates: clip
        // (110,10,50,20) and dirty (0,0,120,15) give (110,10,10,5), then (0,0,10,5).
        const QRect part = (clip & dirty.boundingRect()).translated(-here.topLeft());
        // A view that keeps within its own area is only translated there and back, which spares a
        // save, clip and restore for each view.
        if (view.PaintsWithin()) {
            painter.translate(here.topLeft());
            drawn.Paint(painter, part);
            painter.translate(-here.topLeft());
        } else {
            painter.save();
            painter.setClipRect(clip);
            painter.translate(here.topLeft());
            drawn.Paint(painter, part);
            painter.restore();
        }
    }
    if (!view.PaintsChildren()) {
        // Grandchildren are placed from this view's top-left and stay cut to the same clip, so
        // nothing shows outside an ancestor.
        PaintChildren(painter, view, here.topLeft(), clip, dirty);
        return;
    }
    auto& shown = const_cast<ControlView&>(view);
    painter.save();
    painter.setClipRect(clip);
    painter.translate(here.topLeft());
    // Rectangle by rectangle: one copy across the bounding rectangle of a band's scattered
    // bubbles goes through the painter's slow path for complex clips (and its thread pool).
    const ControlView::ChildrenPainter draw = [&](QPainter& p, const QRect& part) {
        // Draws the children into p in the view's coordinates, limited to the requested part.
        PaintChildren(p, view, QPoint(0, 0), part & view.Rect(), QRegion(part));
    };
    // Each dirty rectangle goes to ShowChildren separately, in the view's coordinates.
    for (const QRect& rect : dirty)
        if (const QRect part = (clip & rect).translated(-here.topLeft()); !part.isEmpty())
            shown.ShowChildren(painter, part, draw);
    painter.restore();
}

ControlView* ControlHost::ViewIn(ControlView& view, const QPoint& at) const
{
    // Walks the slots from last to first: later children are painted over earlier ones, so the
    // topmost view under the point is found first.
    for (std::size_t i = view.m_slots.size(); i-- > 0;) {
        const QRect& slot = view.m_slots[i];
        if (slot.isNull() || !slot.contains(at))
            continue;
        ControlView* child = view.m_children[i];
        // The search goes on in the child's coordinates; a child with nothing deeper under the
        // point is itself the answer.
        ControlView* inner = ViewIn(*child, at - slot.topLeft());
        return inner ? inner : child;
    }
    return nullptr;
}

ControlView* ControlHost::ViewAt(const QPoint& at) const
{
    return m_widget.rect().contains(at) ? ViewIn(*m_root, at) : nullptr;
}

bool ControlHost::Deliver(ControlView* view, MouseKind kind, const QPoint& at, Qt::MouseButton button,
                          Qt::MouseButtons held)
{
    // A disabled control takes no mouse: its parent gets it, as a disabled widget's does.
    for (QPointer<ControlView> v = view; v && v != m_root.get(); v = v->Parent()) {
        // The point is given in the view's own coordinates.
        if (v->IsEnabled() && v->Mouse(kind, at - v->HostOffset(), button, held))
            return true;
    }
    return false;
}

bool ControlHost::Mouse(QMouseEvent& event)
{
    if (m_closing)
        return false;
    const QPoint at = event.position().toPoint();
    const Qt::MouseButton button = event.button();
    const Qt::MouseButtons held = event.buttons();
    QPointer<QWidget> alive = &m_widget;
    bool taken = false;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        ControlView* under = ViewAt(at);
        // Only the first button of a press picks the grabber; a further button while one is held
        // goes to the same view.
        if (!m_grabbed) {
            Hover(under, at);
            m_grabbed = true;
            m_grabber = under;
        }
        const MouseKind kind = event.type() == QEvent::MouseButtonPress ? MouseKind::Press : MouseKind::DoubleClick;
        taken = Deliver(m_grabber, kind, at, button, held);
        break;
    }
    case QEvent::MouseMove:
        // While grabbed with a button held, moves go to the grabber even outside it; otherwise any
        // grab has ended and the view under the mouse gets the move.
        if (m_grabbed && held != Qt::NoButton) {
            taken = Deliver(m_grabber, MouseKind::Move, at, button, held);
        } else {
            m_grabbed = false;
            ControlView* under = ViewAt(at);
            Hover(under, at);
            taken = Deliver(under, MouseKind::Move, at, button, held);
        }
        break;
    case QEvent::MouseButtonRelease: {
        QPointer<ControlView> target = m_grabbed ? m_grabber.data() : ViewAt(at);
        // Let go before the handlers run: one of them may wait in a loop of its own.
        if (held == Qt::NoButton) {
            // The grab ends only when the last held button is released.
            m_grabbed = false;
            m_grabber = nullptr;
        }
        taken = Deliver(target, MouseKind::Release, at, button, held);
        // A handler may have destroyed the widget; when it survives and the grab has ended, hover
        // is computed again for what lies under the mouse now.
        if (alive && !m_grabbed)
            Hover(ViewAt(at), at);
        break;
    }
    default: break;
    }
    return taken;
}

void ControlHost::Hover(ControlView* under, const QPoint& at)
{
    std::vector<QPointer<ControlView>> chain;
    for (ControlView* v = under; v && v != m_root.get(); v = v->Parent())
        chain.emplace_back(v);
    if (chain == m_hovered)
        return;
    const std::vector<QPointer<ControlView>> before = std::exchange(m_hovered, chain);
    auto in = [](const std::vector<QPointer<ControlView>>& list, const QPointer<ControlView>& v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    // Views that left the chain hear first, from the innermost out; then views that joined hear,
    // from the outermost in.
    for (const QPointer<ControlView>& v : before)
        if (v && !in(chain, v))
            v->Hover(false, at - v->HostOffset());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it && !in(before, *it))
            (*it)->Hover(true, at - (*it)->HostOffset());
    ShowCursorOf(under);
}

void ControlHost::ShowCursorOf(ControlView* under)
{
    std::optional<Qt::CursorShape> shape;
    // The innermost view with a cursor decides it; none leaves the widget's cursor unset, and the
    // widget is touched only when the shape changes.
    for (ControlView* v = under; v && !shape; v = v->Parent())
        shape = v->cursor;
    if (shape == m_cursor)
        return;
    m_cursor = shape;
    if (shape)
        m_widget.setCursor(*shape);
    else
        m_widget.unsetCursor();
}

void ControlHost::Left()
{
    // The mouse left the widget: the whole chain hears that it left.
    if (!m_closing)
        Hover(nullptr, m_widget.mapFromGlobal(QCursor::pos()));
}

bool ControlHost::IsUnderMouse(const ControlView& view) const
{
    return std::find(m_hovered.begin(), m_hovered.end(), &view) != m_hovered.end();
}

bool ControlHost::ToolTip(const QHelpEvent& event)
{
    for (ControlView* v = ViewAt(event.pos()); v && v != m_root.get(); v = v->Parent()) {
        if (!v->ToolTip().isEmpty()) {
            QToolTip::showText(event.globalPos(), v->ToolTip(), &m_widget, v->ShownHostRect());
            return true;
        }
    }
    QToolTip::hideText();
    return false;
}

void ControlHost::Forget(const ControlView& view, bool goingAway)
{
    if (m_closing)
        return;
    if (goingAway) {
        // A view that goes away is dropped from hover, grab and focus without being told.
        std::erase_if(m_hovered, [&](const QPointer<ControlView>& v) { return !v || v == &view; });
        if (m_grabber == &view)
            m_grabber = nullptr;
        if (m_focused == &view)
            m_focused = nullptr;
        return;
    }
    // What hid no longer has the mouse: it hears that it left, as a hidden widget does.
    std::vector<QPointer<ControlView>> gone;
    for (const QPointer<ControlView>& v : m_hovered)
        if (v && !v->IsVisible())
            gone.push_back(v);
    if (!gone.empty()) {
        std::erase_if(m_hovered, [&](const QPointer<ControlView>& v) {
            return !v || std::find(gone.begin(), gone.end(), v) != gone.end();
        });
        const QPoint at = m_widget.mapFromGlobal(QCursor::pos());
        for (const QPointer<ControlView>& v : gone)
            if (v)
                v->Hover(false, at - v->HostOffset());
        // The cursor now follows the innermost view still under the mouse, or none.
        ShowCursorOf(m_hovered.empty() ? nullptr : m_hovered.front().data());
    }
    if (m_grabber && !m_grabber->IsVisible())
        m_grabber = nullptr;
    // Focus on a hidden view is taken away through SetFocused, so the view hears that it lost it.
    if (m_focused && !m_focused->IsVisible())
        SetFocused(nullptr);
}

void ControlHost::WidgetFocused(ControlView& view, bool in)
{
    // Qt moves the focus between widgets itself: every change it reports is told, even while
    // the host closes (an edit hidden as its window goes says that it lost the focus).
    if (in) {
        // The view that had the focus hears of its loss before the new one hears of its gain.
        QPointer<ControlView> before = std::exchange(m_focused, &view);
        if (before && before != &view && before->focusChanged)
            before->focusChanged(false);
    } else if (m_focused == &view) {
        m_focused = nullptr;
    }
    if (view.focusChanged)
        view.focusChanged(in);
}

void ControlHost::SetFocused(ControlView* view)
{
    if (m_closing)
        return;
    // The host widget is given Qt's focus first when a view is to have it.
    if (view && !m_widget.hasFocus())
        m_widget.setFocus(Qt::OtherFocusReason);
    if (m_focused == view)
        return;
    QPointer<ControlView> before = std::exchange(m_focused, view);
    if (before && before->focusChanged)
        before->focusChanged(false);
    if (view && view->focusChanged)
        view->focusChanged(true);
}
