#pragma once

#include <memory>

class BaseControl;
class CustomState;
class QImage;
class QPainter;

// The paint context of a custom control: a transparent canvas of the control's
// size. Drawing happens on the UI thread; when the canvas goes out of scope it
// replaces the control's picture (through a transition when one was asked for).
class ControlCanvas
{
  public:
    explicit ControlCanvas(BaseControl& control);
    ~ControlCanvas();
    ControlCanvas(const ControlCanvas&) = delete;
    ControlCanvas& operator=(const ControlCanvas&) = delete;

    // The painter, nullptr when the control has no view (nothing to draw on).
    QPainter* Painter() const;
    // The canvas size.
    int Width() const;
    int Height() const;

  private:
    std::shared_ptr<CustomState> m_state;
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<QPainter> m_painter;
};
