#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "platform/toolkit/ControlView.h"

class ControlState;

// A control that needs a real widget (an edit, for its input method; a list, for its
// scrolling): the widget is a child of the host window placed at the control's host
// position, shown only while the control and all its ancestors are, and cut to what its
// ancestors let show. The view owns the widget.
class WidgetView : public ControlView
{
public:
    // Takes the widget (made with the host's widget as its parent).
    WidgetView(ControlView& parent, QWidget* widget, std::weak_ptr<ControlState> state);
    ~WidgetView() override;

    QWidget* Widget() const override { return m_widget; }
    bool Paints() const override { return false; }
    void SetToolTip(const QString& tip) override;
    void EnabledChanged() override;
    void Placed() override;
    void SetFocus(bool focused) override;

private:
    QPointer<QWidget> m_widget;
    bool m_masked = false;
};
