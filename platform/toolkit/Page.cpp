#include "platform/toolkit/Page.h"

#include <QWidget>

#include "platform/toolkit/ControlState.h"

namespace {

class PageState : public ControlState
{
public:
    QWidget* BuildWidget(QWidget* parentWidget) override { return new QWidget(parentWidget); }
};

} // namespace

bool Page::Create(ToolkitParent parent, int x, int y, int width, int height, bool visible)
{
    auto state = std::make_shared<PageState>();
    state->visible = visible;
    return CreateState(state, parent, x, y, width, height);
}
