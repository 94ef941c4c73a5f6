#pragma once

#include <string>

#include "platform/toolkit/controls/BaseControl.h"

// How a group box draws itself. Names follow the toolkit's properties.
struct GroupBoxStyle
{
    Argb crBackground = 0;      // background; alpha 0 none
    Argb crBorder = 0x51000000; // border colour (black at alpha 81)
    int szBorder = 1;           // border width; 0 none
    int rdBorder = 0;           // corner radius
    Argb crText = 0xFF000000;   // title colour
    int Align = 0;              // title: 0 left, 1 centre, 2 right
    int FontSize = 0;           // title size in pixels; 0 the default size
};

// A box with an optional title on its top edge; a parent for other controls.
// Its alpha (BaseControl::Alp) scales its background, not its children.
class GroupBox : public BaseControl
{
  public:
    // Creates the box under the parent; the text is its title.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {},
                const GroupBoxStyle& style = {});
    // Sets the background colour.
    void Background(Argb colour);
};
