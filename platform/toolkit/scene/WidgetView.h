#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "platform/toolkit/scene/ControlView.h"

class ControlState;

// A control that needs a real widget (an edit, for its input method; a list, for its
// scrolling): the widget is a child of the host window placed at the control's host
// position, shown only while the control and all its ancestors are, and cut to what its
// ancestors let show. It is made the first time the control shows (a window opens with most
// of its edits and lists on hidden pages); the control's state is then applied to it. The
// view owns the widget.
class WidgetView : public ControlView
{
  public:
    // Makes the widget with the host's widget as its parent.
    using Factory = std::function<QWidget*(QWidget* host)>;
    WidgetView(ControlView& parent, Factory make, std::weak_ptr<ControlState> state);
    ~WidgetView() override;

    QWidget* Widget() const override { return m_widget; }
    bool Paints() const override { return false; }
    void SetToolTip(const QString& tip) override;
    void EnabledChanged() override;
    void Placed() override;
    void SetFocus(bool focused) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Make();
    Factory m_make;
    std::weak_ptr<ControlState> m_state;
    QPointer<QWidget> m_widget;
    bool m_masked = false;
};

// A factory that has the state make its widget, while the state lives.
template <class S> WidgetView::Factory WidgetOf(const std::shared_ptr<S>& state)
{
    return [weak = std::weak_ptr<S>(state)](QWidget* host) -> QWidget* {
        auto s = weak.lock();
        return s ? s->BuildWidget(host) : nullptr;
    };
}
