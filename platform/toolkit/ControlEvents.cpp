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
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (auto s = m_state.lock()) {
            const bool in = type == QEvent::FocusIn;
            {
                std::lock_guard lock(s->mutex);
                s->focused = in;
            }
            s->Fire(in ? &ControlState::onSetFocus : &ControlState::onKillFocus);
        }
    }
    return QObject::eventFilter(watched, event);
}
