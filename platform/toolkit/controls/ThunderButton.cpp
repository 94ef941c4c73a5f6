/*
 * Builds the button through Button's shared path with the Thunder kind.
 */
#include "platform/toolkit/controls/ThunderButton.h"

bool ThunderButton::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text)
{
    return CreateKind(Kind::Thunder, parent, x, y, width, height, text, false);
}
