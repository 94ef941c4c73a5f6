#pragma once

#include <memory>

#include <QImage>
#include <QTimer>

#include "platform/toolkit/scene/ControlView.h"
#include "platform/toolkit/model/ToolkitTypes.h"

class CustomState;

// A custom control as its host draws it: the picture the control last painted (through a
// transition when one was asked for), the host's mouse turned into the control's messages,
// and the control's timer.
class CustomView : public ControlView
{
  public:
    CustomView(ControlView& parent, std::weak_ptr<CustomState> state);

    // Takes a new picture from the control's paint (UI thread).
    void Present(const QImage& picture);
    // The picture shown when no transition runs.
    const QImage& Picture() const { return m_picture; }
    // Starts or stops the control's timer.
    bool StartTimer(int periodMs);
    void StopTimer();
    // Whether the point takes the mouse (alpha hit testing).
    bool Hits(const QPoint& point) const;
    // From now on a change of size asks the control to paint again.
    void Created() { m_created = true; }

    void Paint(QPainter& painter, const QRect& dirty) override;
    bool Mouse(MouseKind kind, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) override;
    void Hover(bool over, const QPoint& at) override;
    void Resized() override;

  private:
    std::shared_ptr<CustomState> State() const;
    void SetHover(bool hover, const QPoint& point);
    void TransitionStep();
    bool Press(const QPoint& at, Qt::MouseButton button);
    bool Release(const QPoint& at, Qt::MouseButton button);

    std::weak_ptr<CustomState> m_state;
    QImage m_picture;
    QImage m_from;
    int m_frames = 0;
    int m_frame = 0;
    QTimer m_transition;
    QTimer m_timer;
    bool m_hover = false;
    bool m_leftDown = false;
    bool m_created = false;
};

// The custom view of a control, null when it has none (UI thread; for tests and the toolkit).
const CustomView* CustomViewOf(EngineHandle handle);
