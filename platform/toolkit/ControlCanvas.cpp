/*
 * Lets a custom control paint through a QPainter into an offscreen image sized to its widget. When
 * the canvas is destroyed, it ends the painting and hands the image to the widget. Nothing is set
 * up off the toolkit thread, without a custom widget or with an empty size. In those cases Painter
 * is null and Width and Height are 0.
 */
#include "platform/toolkit/ControlCanvas.h"

#include <QImage>
#include <QPainter>

#include "platform/toolkit/BaseControl.h"
#include "platform/toolkit/CustomState.h"
#include "platform/toolkit/CustomView.h"
#include "platform/toolkit/ToolkitThread.h"

ControlCanvas::ControlCanvas(BaseControl& control) : m_state(control.StateAs<CustomState>())
{
    if (!m_state || !OnToolkitThread() || !m_state->Custom())
        return;
    const QSize size = m_state->Custom()->Geometry().size();
    if (size.isEmpty())
        return;
    m_image = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    m_image->fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(m_image.get());
}

ControlCanvas::~ControlCanvas()
{
    if (!m_painter)
        return;
    // Painting must end before the image is handed over, so the widget receives a finished
    // picture.
    m_painter->end();
    if (CustomView* v = m_state->Custom())
        v->Present(*m_image);
}

QPainter* ControlCanvas::Painter() const { return m_painter.get(); }

int ControlCanvas::Width() const { return m_image ? m_image->width() : 0; }

int ControlCanvas::Height() const { return m_image ? m_image->height() : 0; }
