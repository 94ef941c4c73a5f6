#include "platform/toolkit/controls/Page.h"

#include "platform/toolkit/scene/ChildrenPicture.h"
#include "platform/toolkit/model/ControlState.h"

namespace {

// A page draws nothing of its own: moving it repaints only where its controls were and are.
class PageView : public ControlView
{
  public:
    using ControlView::ControlView;
    bool Paints() const override { return false; }
};

// A page that keeps its controls as a picture: moving it copies the picture.
class PicturePageView : public PageView
{
  public:
    using PageView::PageView;
    bool PaintsChildren() const override { return true; }
    void ShowChildren(QPainter& painter, const QRect& dirty, const ChildrenPainter& drawChildren) override
    {
        m_picture.Show(painter, *this, dirty, drawChildren);
    }
    void ChildrenChanged(const QRect& changed) override { m_picture.Invalidate(changed); }

  private:
    ChildrenPicture m_picture;
};

class PageState : public ControlState
{
  public:
    bool keptAsPicture = false;
    ControlView* BuildView(ControlView& parentView) override
    {
        if (keptAsPicture)
            return new PicturePageView(&parentView);
        return new PageView(&parentView);
    }
};

} // namespace

bool Page::Create(ToolkitParent parent, int x, int y, int width, int height, bool visible, bool keptAsPicture)
{
    auto state = std::make_shared<PageState>();
    state->visible = visible;
    state->keptAsPicture = keptAsPicture;
    return CreateState(state, parent, x, y, width, height);
}
