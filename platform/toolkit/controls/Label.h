#pragma once

#include <string>

#include "platform/toolkit/controls/BaseControl.h"

// How a label draws its text. Names follow the toolkit's properties.
struct LabelStyle
{
    Argb crText = 0xFF000000; // text colour
    Argb crShadow = 0;        // shadow colour; alpha 0 draws no shadow
    int FontSize = 0;         // pixels; 0 the default size
    int FontStyle = 0;        // ToolkitFontStyle bits
    std::string Font{};       // family name (GBK); empty the default "宋体"
    int HorzAlignMode = 0;    // 0 left, 1 centre, 2 right
    int VertAlignMode = 0;    // 0 top, 1 centre, 2 bottom
    bool AutoCutLine = false; // wrap long text onto more lines
    bool FitWidth = false;    // one line: a text wider than the label is drawn in a smaller font, whole
};

// A text label. Its text is always shown as plain text.
class Label : public BaseControl
{
  public:
    // Creates the label under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {},
                const LabelStyle& style = {});
    // The text colour.
    Argb TextColor() const;
    // Sets the text colour.
    void TextColor(Argb colour);
};
