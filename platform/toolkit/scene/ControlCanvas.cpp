#include "platform/toolkit/scene/ControlCanvas.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "platform/toolkit/controls/BaseControl.h"
#include "platform/toolkit/controls/CustomState.h"
#include "platform/toolkit/scene/CustomView.h"
#include "platform/toolkit/ToolkitThread.h"

ControlCanvas::ControlCanvas(BaseControl& control) : m_state(control.StateAs<CustomState>())
{
    if (!m_state || !OnToolkitThread() || !m_state->Custom())
        return;
    CustomView* view = m_state->Custom();
    const QSize size = view->Geometry().size();
    if (size.isEmpty())
        return;
    // Drawn in the screen's pixels (twice the control's size on a screen scaled by 2), so the
    // picture is as sharp as the screen; the painter still works in the control's pixels.
    const qreal ratio = std::max<qreal>(1, view->DevicePixelRatio());
    m_image = std::make_unique<QImage>((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image->setDevicePixelRatio(ratio);
    m_image->fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(m_image.get());
}

ControlCanvas::~ControlCanvas()
{
    if (!m_painter)
        return;
    m_painter->end();
    if (CustomView* v = m_state->Custom())
        v->Present(*m_image);
}

QPainter* ControlCanvas::Painter() const
{
    return m_painter.get();
}

int ControlCanvas::Width() const
{
    return m_image ? qRound(m_image->deviceIndependentSize().width()) : 0;
}

int ControlCanvas::Height() const
{
    return m_image ? qRound(m_image->deviceIndependentSize().height()) : 0;
}
