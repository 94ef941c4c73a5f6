#pragma once

#include <string>

#include "platform/toolkit/controls/BaseControl.h"

// Input types of an edit (bits).
namespace EditInputType {
constexpr int Password = 32; // masked
constexpr int ReadOnly = 2048;
constexpr int Digits = 8192; // only 0-9 can be typed
} // namespace EditInputType

// How an edit behaves. Names follow the toolkit's properties.
struct EditStyle
{
    Argb crText = 0xFF000000; // text colour
    int LimitLen = 0;         // most characters that can be typed; 0 no limit
    int InputType = 0;        // EditInputType bits
    bool Multiline = false;   // a multi-line text box
    int Scroll = 0;           // multi-line: 0 none, 1 horizontal, 2 vertical, 3 both
    bool bRich = false;       // kept for callers; the text is always shown as plain text
    std::string Hint{};       // grey text shown while the edit is empty (GBK)
    int FontSize = 0;         // pixels; 0 the default size
};

// A text edit, single- or multi-line. Its text follows what the user types and
// can be read from any thread.
class Edit : public BaseControl
{
  public:
    // Creates the edit under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {},
                const EditStyle& style = {});
    // The text colour.
    Argb TextColor() const;
    // Sets the text colour.
    void TextColor(Argb colour);
    // The length limit (0 none).
    int LimitLen() const;
    // The input type bits.
    int InputType() const;
};
