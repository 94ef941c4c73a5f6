#include "platform/toolkit/scene/ChildrenPicture.h"

#include <QPainter>

namespace {

// A step of 2 pixels every 30 ms brings a new tile into a band about every 8 seconds.
constexpr int TileWidth = 512;

int TileAt(int x)
{
    return x >= 0 ? x / TileWidth : -((-x + TileWidth - 1) / TileWidth);
}

} // namespace

void ChildrenPicture::Invalidate(const QRect& changed)
{
    if (changed.isEmpty() || m_tiles.empty())
        return;
    const auto first = m_tiles.lower_bound(TileAt(changed.left()));
    const auto last = m_tiles.upper_bound(TileAt(changed.right()));
    m_tiles.erase(first, last);
}

void ChildrenPicture::Show(QPainter& painter, const ControlView& view, const QRect& dirty,
                           const ControlView::ChildrenPainter& drawChildren)
{
    const QRect shown = view.ShownHostRect().translated(-view.HostOffset());
    const qreal ratio = view.DevicePixelRatio();
    // A tile is as high as the part that shows: another height or pixel ratio draws them anew.
    if (shown.top() != m_shown.top() || shown.bottom() != m_shown.bottom() || ratio != m_ratio)
        m_tiles.clear();
    m_shown = shown;
    m_ratio = ratio;
    // Tiles that moved out of sight go.
    std::erase_if(m_tiles, [&](const auto& tile) {
        return tile.first < TileAt(shown.left()) || tile.first > TileAt(shown.right());
    });
    const QRect wanted = dirty & shown;
    if (wanted.isEmpty())
        return;
    for (int index = TileAt(wanted.left()); index <= TileAt(wanted.right()); ++index) {
        const QRect area = QRect(index * TileWidth, shown.top(), TileWidth, shown.height()) & view.Rect();
        if (area.isEmpty())
            continue;
        auto tile = m_tiles.find(index);
        if (tile == m_tiles.end()) {
            QImage picture((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.translate(-area.topLeft());
            drawChildren(p, area);
            p.end();
            tile = m_tiles.emplace(index, std::move(picture)).first;
        }
        const QRect part = wanted & area;
        painter.drawImage(QRectF(part), tile->second,
                          QRectF(QPointF(part.topLeft() - area.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
}
