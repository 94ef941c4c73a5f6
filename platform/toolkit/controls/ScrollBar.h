#pragma once

#include "platform/toolkit/controls/BaseControl.h"

// The range of a scroll bar. Names follow the toolkit's properties.
struct ScrollBarStyle
{
    int MinPos = 0;
    int MaxPos = 100;
    int ViewPos = 10; // page step (clicks on the track, Page Up/Down)
    int bFlags = 1;   // 1 horizontal, 0 vertical
};

// A slim bar with a position the user drags (the volume bar). Its left-button-up
// event comes after the position has followed the mouse.
class ScrollBar : public BaseControl
{
  public:
    // Creates the bar under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const ScrollBarStyle& style = {});
    // The position.
    int Pos() const;
    // Sets the position (held within the range).
    void Pos(int position);
    // The range.
    int MinPos() const;
    int MaxPos() const;
};
