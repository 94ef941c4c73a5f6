#include "platform/toolkit/Page.h"

#include "platform/toolkit/ControlState.h"

namespace {

// A page draws nothing of its own: moving it repaints only where its controls were and are.
class PageView : public ControlView
{
public:
    using ControlView::ControlView;
    bool Paints() const override { return false; }
};

class PageState : public ControlState
{
public:
    ControlView* BuildView(ControlView& parentView) override { return new PageView(&parentView); }
};

} // namespace

bool Page::Create(ToolkitParent parent, int x, int y, int width, int height, bool visible)
{
    auto state = std::make_shared<PageState>();
    state->visible = visible;
    return CreateState(state, parent, x, y, width, height);
}
