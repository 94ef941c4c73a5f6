#pragma once

#include "platform/toolkit/BaseControl.h"

// A transparent container that groups controls; shown and hidden as a whole.
class Page : public BaseControl
{
public:
    // Creates the page under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, bool visible = true);
};
