#pragma once

#include <functional>

#include <QImage>
#include <QRect>

class ControlView;
class QPainter;

// A control's own drawing kept as a picture: drawn again only after Invalidate() or a change
// of size, copied otherwise. For controls that look the same for long but are repainted often
// (moved along with their parent, or lying under a neighbour that repaints). A very large
// control is not kept as a picture: it is drawn afresh, clipped to what needs painting.
class CachedPaint
{
  public:
    // The next Show draws afresh.
    void Invalidate();
    // Whether the view's drawing is kept as a picture (Show then only copies from it).
    bool Keeps(const ControlView& view) const;
    // Paints the dirty part of the view from the picture, drawing it first with draw when
    // needed (inside the view's Paint, the painter at the view's origin).
    void Show(QPainter& painter, const ControlView& view, const QRect& dirty,
              const std::function<void(QPainter&)>& draw);

  private:
    static QSize PixelsOf(const ControlView& view);
    QImage m_image;
};
