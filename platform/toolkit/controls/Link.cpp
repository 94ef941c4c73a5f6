/*
 * Creates the Link kind of Button, which does its drawing and clicks.
 */
#include "platform/toolkit/controls/Link.h"

bool Link::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text)
{
    return CreateKind(Kind::Link, parent, x, y, width, height, text, false);
}
