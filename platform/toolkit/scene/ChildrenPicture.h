#pragma once

#include <map>

#include <QImage>
#include <QRect>

#include "platform/toolkit/scene/ControlView.h"

class QPainter;

// The children of a view kept as a picture, in tiles a fixed width apart: drawn once, copied at
// each paint and drawn again only where a child changed. For a page that moves often while what
// is on it stays (the bullet comments' strip): a step copies pixels instead of painting every
// control on it. Only the tiles that show are kept, so a page of any width holds at most a few.
// Over a clear host the copy is the very pixels the controls would have painted.
class ChildrenPicture
{
  public:
    // The tiles that reach into the rectangle (the view's coordinates) are drawn again.
    void Invalidate(const QRect& changed);
    // Paints the dirty part of the view's children from the tiles, drawing a missing tile first
    // with drawChildren (inside the view's ShowChildren, the painter at the view's origin).
    void Show(QPainter& painter, const ControlView& view, const QRect& dirty,
              const ControlView::ChildrenPainter& drawChildren);

  private:
    // The part of the view its host shows: the tiles span its height and its width in steps.
    QRect m_shown;
    qreal m_ratio = 1;
    std::map<int, QImage> m_tiles; // by the tile's index along the view's width
};
