/*
 * Filters a control widget's events and reports focus in and out to the control's state. It is a
 * child of the widget, so it goes when the widget goes.
 */
#include "platform/toolkit/ControlEvents.h"

#include <QEvent>
#include <QWidget>

#include "platform/toolkit/ControlState.h"

ControlEvents::ControlEvents(QWidget* widget, std::weak_ptr<ControlState> state)
    : QObject(widget), m_state(std::move(state))
{
    widget->installEventFilter(this);
}

bool ControlEvents::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        ReportFocus(m_state, type == QEvent::FocusIn);
    // Every event passes on; the filter only observes.
    return QObject::eventFilter(watched, event);
}
