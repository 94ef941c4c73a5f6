/*
 * Keeps the tree of windowless controls. Each view holds its children in z-order, a parallel
 * vector of their rectangles, and a lazily built list of the rectangles it and its children draw
 * on. A change of geometry or visibility takes the drawn region before and after the change, tells
 * every ancestor what it covered through ChildrenChanged, and asks the host to repaint their
 * union. The drawn-rectangle cache is dropped upward from the changed view, while placement
 * notices go down only through subtrees that hold a real widget.
 */
#include "platform/toolkit/scene/ControlView.h"

#include <algorithm>

#include <QWidget>

#include "platform/toolkit/scene/ControlHost.h"

ControlView::ControlView(ControlHost& host) : m_host(&host)
{
}

// The view goes before the first sibling that stays on top: with siblings [a, b, top] it lands at
// index 2. m_slots gets an entry at the same index, so slots and children stay aligned.
ControlView::ControlView(ControlView* parent) : m_host(parent->m_host), m_parent(parent)
{
    auto& siblings = parent->m_children;
    auto at = std::find_if(siblings.begin(), siblings.end(), [](const ControlView* v) { return v->stayOnTop; });
    parent->m_slots.insert(parent->m_slots.begin() + (at - siblings.begin()), m_geometry);
    siblings.insert(at, this);
    // The parent's cached ink may now have to include the new child.
    parent->InkChanged();
}

ControlView::~ControlView()
{
    if (m_parent) {
        // A parent going away repaints its whole place already.
        if (!m_parent->m_dying)
            Update();
        // The host drops its hover, grab and focus pointers to this view before the children are
        // deleted.
        m_host->Forget(*this, true);
    }
    m_dying = true;
    // Children first, while this view is still whole: each looks up its place through it.
    while (!m_children.empty())
        delete m_children.back();
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        const auto at = std::find(siblings.begin(), siblings.end(), this);
        // Slots and children are erased at one index so the two vectors stay aligned.
        if (at != siblings.end()) {
            m_parent->m_slots.erase(m_parent->m_slots.begin() + (at - siblings.begin()));
            siblings.erase(at);
        }
        m_parent->InkChanged();
    }
}

bool ControlView::IsVisible() const
{
    for (const ControlView* v = this; v; v = v->m_parent)
        if (v->m_hidden)
            return false;
    return true;
}

bool ControlView::IsEnabled() const
{
    for (const ControlView* v = this; v; v = v->m_parent)
        if (v->m_disabled)
            return false;
    return true;
}

QPoint ControlView::HostOffset() const
{
    QPoint at;
    // Sums every ancestor's top-left, the root's included: a view at (5,5) in a parent at (10,20)
    // under a root at (0,0) sits at (15,25).
    for (const ControlView* v = this; v; v = v->m_parent)
        at += v->m_geometry.topLeft();
    return at;
}

QRect ControlView::ShownHostRect() const
{
    // The host's own size, even while a hidden host has not yet heard of a resize.
    if (!m_parent)
        return m_host->Widget().rect();
    if (m_hidden)
        return {};
    // Shrinks at each level: the result is empty as soon as any ancestor is hidden or clipped out
    // entirely.
    const QRect clip = m_parent->ShownHostRect();
    if (clip.isEmpty())
        return {};
    return HostRect() & clip;
}

const std::vector<QRect>& ControlView::LocalInk() const
{
    // A drawing view contributes its whole rectangle. A view that only holds children contributes
    // their ink instead, moved into its coordinates and clipped to its rectangle, with hidden
    // children left out.
    if (!m_inkKnown) {
        const QRect rect = Rect();
        m_ink.clear();
        // Children are clipped to their parent: a view that draws covers all of theirs.
        if (Paints()) {
            if (!rect.isEmpty())
                m_ink.push_back(rect);
        } else {
            for (const ControlView* child : m_children) {
                if (child->m_hidden)
                    continue;
                const QPoint at = child->m_geometry.topLeft();
                for (const QRect& part : child->LocalInk())
                    if (const QRect shown = part.translated(at) & rect; !shown.isEmpty())
                        m_ink.push_back(shown);
            }
        }
        m_inkKnown = true;
    }
    return m_ink;
}

void ControlView::PlaceSlot()
{
    if (!m_parent)
        return;
    const auto& siblings = m_parent->m_children;
    const auto at = std::find(siblings.begin(), siblings.end(), this);
    if (at != siblings.end())
        m_parent->m_slots[std::size_t(at - siblings.begin())] = m_hidden ? QRect() : m_geometry;
}

void ControlView::InkChanged()
{
    // An ancestor of a view whose ink is unknown does not know its own either.
    for (ControlView* v = this; v && v->m_inkKnown; v = v->m_parent) {
        v->m_inkKnown = false;
        v->m_ink.clear();
    }
}

QRegion ControlView::Ink() const
{
    if (!m_parent || !IsVisible())
        return {};
    // Clipped to the parent's shown part, not this view's own, because LocalInk is already clipped
    // to the view's own rectangle.
    const QRect clip = m_parent->ShownHostRect();
    if (clip.isEmpty())
        return {};
    const QPoint at = HostOffset();
    QRegion ink;
    for (const QRect& part : LocalInk())
        if (const QRect shown = part.translated(at) & clip; !shown.isEmpty())
            ink += shown;
    return ink;
}

void ControlView::CountWidget(int change)
{
    // Each ancestor's m_widgets counts this change, so PlaceSubtree can skip any subtree whose
    // count is zero.
    for (ControlView* v = this; v; v = v->m_parent)
        v->m_widgets += change;
}

void ControlView::PlaceSubtree()
{
    // Only real widgets care where they are: a subtree of windowless controls is passed over.
    if (m_widgets == 0)
        return;
    Placed();
    for (ControlView* child : m_children)
        child->PlaceSubtree();
}

void ControlView::EnableSubtree()
{
    EnabledChanged();
    // Children disabled themselves are skipped: their effective state did not change.
    for (ControlView* child : m_children)
        if (!child->m_disabled)
            child->EnableSubtree();
}

void ControlView::Repaint(const QRegion& region, std::initializer_list<QRect> covered)
{
    for (ControlView* v = m_parent; v; v = v->m_parent) {
        const QPoint at = v->HostOffset();
        // Each ancestor gets the covered rectangles in its own coordinates, unclipped.
        for (const QRect& part : covered)
            v->ChildrenChanged(part.translated(-at));
    }
    m_host->Update(region);
}

void ControlView::SetGeometry(const QRect& geometry)
{
    if (geometry == m_geometry)
        return;
    // A move keeps the view's own local ink valid and changes only its parent's. A resize changes
    // it from this view up.
    const bool resized = geometry.size() != m_geometry.size();
    if (!m_parent) {
        m_geometry = geometry;
        InkChanged();
        if (resized)
            Resized();
        return;
    }
    // Only where it was and where it is now repaint, and only their shown parts.
    QRegion dirty = Ink();
    const QRect before = HostRect();
    m_geometry = geometry;
    PlaceSlot();
    if (resized)
        InkChanged();
    else
        m_parent->InkChanged();
    dirty += Ink();
    Repaint(dirty, {before, HostRect()});
    if (resized)
        Resized();
    PlaceSubtree();
}

void ControlView::SetVisible(bool visible)
{
    if (visible == !m_hidden)
        return;
    // A hidden view's Ink is empty, so dirty holds only the shown state, whether before hiding or
    // after showing.
    QRegion dirty = Ink();
    m_hidden = !visible;
    PlaceSlot();
    if (m_parent)
        m_parent->InkChanged();
    dirty += Ink();
    Repaint(dirty, {HostRect()});
    PlaceSubtree();
    if (m_hidden)
        m_host->Forget(*this, false);
}

void ControlView::SetEnabled(bool enabled)
{
    if (enabled == !m_disabled)
        return;
    // Compares the effective state: changing its own flag under a disabled ancestor sends no
    // notice.
    const bool before = IsEnabled();
    m_disabled = !enabled;
    if (IsEnabled() != before)
        EnableSubtree();
}

bool ControlView::UnderMouse() const
{
    return m_host->IsUnderMouse(*this);
}

void ControlView::Update()
{
    if (m_parent)
        Repaint(QRegion(ShownHostRect()), {HostRect()});
}

void ControlView::Update(const QRect& part)
{
    if (m_parent)
        Repaint(QRegion(part.translated(HostOffset()) & ShownHostRect()), {part.translated(HostOffset())});
}

qreal ControlView::DevicePixelRatio() const
{
    return m_host->Widget().devicePixelRatioF();
}

void ControlView::Paint(QPainter&, const QRect&)
{
}

void ControlView::ShowChildren(QPainter& painter, const QRect& dirty, const ChildrenPainter& drawChildren)
{
    drawChildren(painter, dirty);
}

bool ControlView::Mouse(MouseKind, const QPoint&, Qt::MouseButton, Qt::MouseButtons)
{
    return false;
}

void ControlView::Hover(bool, const QPoint&)
{
}

void ControlView::SetFocus(bool focused)
{
    // Losing the focus clears the host's focus only if this view holds it.
    if (focused) {
        m_host->SetFocused(this);
    } else if (m_host->Focused() == this) {
        m_host->SetFocused(nullptr);
    }
}
