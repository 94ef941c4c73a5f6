#pragma once

#include "platform/toolkit/scene/CachedPaint.h"
#include "platform/toolkit/scene/ControlView.h"

// A windowless control whose drawing is kept as a picture (see CachedPaint): labels and boxes,
// which look the same for long while they move with their parent.
class CachedView : public ControlView
{
  public:
    using ControlView::ControlView;

    // The next paint draws afresh (the looks changed).
    void Invalidate()
    {
        m_cache.Invalidate();
        Update();
    }

    void Paint(QPainter& painter, const QRect& dirty) override
    {
        m_cache.Show(painter, *this, dirty, [this](QPainter& p) { Draw(p); });
    }
    void EnabledChanged() override { Invalidate(); }
    bool PaintsWithin() const override { return m_cache.Keeps(*this); }

  protected:
    // Draws the whole control (local coordinates).
    virtual void Draw(QPainter& painter) = 0;

  private:
    CachedPaint m_cache;
};
