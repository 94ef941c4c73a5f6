#pragma once

#include "platform/toolkit/controls/Button.h"

// A text link: underlined, the pointing-hand cursor; its click is BindClick.
class Link : public Button
{
  public:
    // Creates the link under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {});
};
