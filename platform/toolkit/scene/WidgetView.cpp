#include "platform/toolkit/scene/WidgetView.h"

#include <QEvent>

#include "platform/toolkit/scene/ControlHost.h"
#include "platform/toolkit/model/ControlState.h"

WidgetView::WidgetView(ControlView& parent, Factory make, std::weak_ptr<ControlState> state)
    : ControlView(&parent), m_make(std::move(make)), m_state(std::move(state))
{
    CountWidget(1);
}

void WidgetView::Make()
{
    QWidget* w = m_make(&Host().Widget());
    if (!w)
        return;
    m_widget = w;
    w->hide();
    w->installEventFilter(this);
    w->setToolTip(ToolTip());
    w->setEnabled(IsEnabled());
    // What the control was told before it had a widget.
    if (auto s = m_state.lock())
        s->Apply(Dirty::All & ~(Dirty::Geometry | Dirty::Visible | Dirty::Focus));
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

bool WidgetView::eventFilter(QObject* watched, QEvent* event)
{
    // The host hears no move once the mouse is over the widget: what it lit up goes out.
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter)
        Host().Left();
    // The host keeps who holds the keyboard focus, the widgets' as well as its own controls'.
    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        Host().WidgetFocused(*this, type == QEvent::FocusIn);
    return ControlView::eventFilter(watched, event);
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
    const QRect place = HostRect();
    const QRect shown = ShownHostRect();
    if (shown.isEmpty()) {
        if (m_widget)
            m_widget->hide();
        return;
    }
    if (!m_widget)
        Make();
    QWidget* w = m_widget;
    if (!w)
        return;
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
