#include "platform/toolkit/WidgetView.h"

#include "platform/toolkit/ControlEvents.h"

WidgetView::WidgetView(ControlView& parent, QWidget* widget, std::weak_ptr<ControlState> state)
    : ControlView(&parent), m_widget(widget)
{
    widget->hide();
    new ControlEvents(widget, std::move(state));
    CountWidget(1);
}

WidgetView::~WidgetView()
{
    CountWidget(-1);
    // Deleted later: the view may go while one of the widget's own handlers runs.
    if (m_widget) {
        m_widget->hide();
        m_widget->deleteLater();
    }
}

void WidgetView::SetToolTip(const QString& tip)
{
    ControlView::SetToolTip(tip);
    if (m_widget)
        m_widget->setToolTip(tip);
}

void WidgetView::EnabledChanged()
{
    if (m_widget)
        m_widget->setEnabled(IsEnabled());
}

void WidgetView::Placed()
{
    QWidget* w = m_widget;
    if (!w)
        return;
    const QRect place = HostRect();
    const QRect shown = ShownHostRect();
    if (shown.isEmpty()) {
        w->hide();
        return;
    }
    w->setGeometry(place);
    // A part of it outside its page or the window must not show.
    if (shown != place) {
        w->setMask(QRegion(shown.translated(-place.topLeft())));
        m_masked = true;
    } else if (m_masked) {
        w->clearMask();
        m_masked = false;
    }
    w->show();
}

void WidgetView::SetFocus(bool focused)
{
    QWidget* w = m_widget;
    if (!w)
        return;
    if (focused)
        w->setFocus(Qt::OtherFocusReason);
    else if (w->hasFocus())
        w->clearFocus();
}
