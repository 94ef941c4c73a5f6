#pragma once

#include <memory>

#include <QObject>

class ControlState;

// Watches a control's widget for the events every kind of control reports the
// same way (keyboard focus) and keeps the state in step.
class ControlEvents : public QObject
{
public:
    ControlEvents(QWidget* widget, std::weak_ptr<ControlState> state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<ControlState> m_state;
};
