#include "platform/toolkit/scene/CachedPaint.h"

#include <QPainter>

#include "platform/toolkit/scene/ControlView.h"

namespace {
// A control larger than this (8 MB at 32 bits a pixel) is drawn afresh each time instead: a
// picture of a label as wide as a long text would take gigabytes.
constexpr qint64 MostCachedPixels = 2048LL * 1024;
} // namespace

void CachedPaint::Invalidate()
{
    m_image = QImage();
}

QSize CachedPaint::PixelsOf(const ControlView& view)
{
    return (QSizeF(view.Geometry().size()) * view.DevicePixelRatio()).toSize();
}

bool CachedPaint::Keeps(const ControlView& view) const
{
    const QSize pixels = PixelsOf(view);
    return qint64(pixels.width()) * pixels.height() <= MostCachedPixels;
}

void CachedPaint::Show(QPainter& painter, const ControlView& view, const QRect& dirty,
                       const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = view.DevicePixelRatio();
    const QSize pixels = PixelsOf(view);
    if (pixels.isEmpty())
        return;
    if (!Keeps(view)) {
        m_image = QImage();
        painter.setClipRect(dirty, Qt::IntersectClip);
        draw(painter);
        return;
    }
    if (m_image.size() != pixels || m_image.devicePixelRatio() != ratio) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter picture(&m_image);
        draw(picture);
    }
    painter.drawImage(QRectF(dirty), m_image, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}
