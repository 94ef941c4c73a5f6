#pragma once

#include <string>

#include "platform/toolkit/controls/BaseControl.h"

// A push button. A plain Button is the tab style: disabled marks it as the
// selected tab and it is drawn highlighted, not greyed.
class Button : public BaseControl
{
  public:
    // Creates the button under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text = {});

    // The look of the widget made for each kind of button.
    enum class Kind { Tab, Thunder, Check, Link };

  protected:
    // Creates a button of the given kind.
    bool CreateKind(Kind kind, ToolkitParent parent, int x, int y, int width, int height, const std::string& text,
                    bool checked);
    // The check mark of a check box.
    bool IsChecked() const;
    void SetChecked(bool checked);
};
