#pragma once

#include <memory>

#include <QImage>
#include <QTimer>
#include <QWidget>

class CustomState;

// The widget of a custom control: it shows the picture the control last painted,
// turns Qt's mouse events into the control's messages and runs transitions and
// the control's timer.
class CustomWidget : public QWidget
{
public:
    CustomWidget(QWidget* parent, std::weak_ptr<CustomState> state);

    // Takes a new picture from the control's paint (UI thread).
    void Present(const QImage& picture);
    // The picture shown when no transition runs.
    const QImage& Picture() const { return m_picture; }
    // Starts or stops the control's timer.
    bool StartTimer(int periodMs);
    void StopTimer();
    // Whether the point takes the mouse (alpha hit testing).
    bool Hits(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::shared_ptr<CustomState> State() const;
    void SetHover(bool hover, const QPoint& point);
    void TransitionStep();

    std::weak_ptr<CustomState> m_state;
    QImage m_picture;
    QImage m_from;
    int m_frames = 0;
    int m_frame = 0;
    QTimer m_transition;
    QTimer m_timer;
    bool m_hover = false;
    bool m_leftDown = false;
};
