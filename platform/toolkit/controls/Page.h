#pragma once

#include "platform/toolkit/controls/BaseControl.h"

// A transparent container that groups controls; shown and hidden as a whole.
class Page : public BaseControl
{
  public:
    // Creates the page under the parent. A page kept as a picture draws its controls once and
    // copies them while it moves (see ChildrenPicture): for a page that moves far more often
    // than what is on it changes.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, bool visible = true,
                bool keptAsPicture = false);
};
