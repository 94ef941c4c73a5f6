#pragma once

#include "platform/toolkit/controls/Button.h"

// A check box with its text.
class CheckButton : public Button
{
  public:
    // Creates the check box under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {},
                bool checked = false);
    // Whether it is checked.
    bool Checked() const;
    // Checks or unchecks it (no click event).
    void Checked(bool checked);
};
