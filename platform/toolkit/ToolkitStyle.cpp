/*
 * Builds the menu style sheet from the theme's colours on each call: %1 is the border and
 * separator, %2 the text, %3 the selected item's background and %4 disabled text.
 */
#include "platform/toolkit/ToolkitStyle.h"

#include "platform/toolkit/ToolkitTheme.h"

QString MenuStyleSheet()
{
    return QStringLiteral("QMenu{background:white;border:1px solid %1;border-radius:8px;padding:5px 0px;}"
                          "QMenu::item{padding:6px 22px 6px 18px;margin:0px 5px;border-radius:5px;color:%2;}"
                          "QMenu::item:selected{background:%3;color:white;}"
                          "QMenu::item:disabled{color:%4;}"
                          "QMenu::separator{height:1px;background:%1;margin:4px 10px;}")
        .arg(Theme::Border().name(), Theme::Text().name(), Theme::Accent().name(), Theme::Disabled().name());
}
