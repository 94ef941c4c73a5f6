#pragma once

#include "platform/toolkit/controls/Button.h"

// The toolkit's main button: filled, rounded, with hover and pressed states.
class ThunderButton : public Button
{
  public:
    // Creates the button under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {});
};
