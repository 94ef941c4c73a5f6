/*
 * A check box over Button: it creates the Check kind and makes Button's protected mark accessors
 * public.
 */
#include "platform/toolkit/controls/CheckButton.h"

bool CheckButton::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text,
                         bool checked)
{
    return CreateKind(Kind::Check, parent, x, y, width, height, text, checked);
}

bool CheckButton::Checked() const
{
    return IsChecked();
}

void CheckButton::Checked(bool checked)
{
    SetChecked(checked);
}
