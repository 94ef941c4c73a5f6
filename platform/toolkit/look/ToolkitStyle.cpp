/*
 * Builds Qt style sheets as strings: the menu sheet fills theme colours into its placeholders, and
 * the scroll-bar sheet is fixed.
 */
#include "platform/toolkit/look/ToolkitStyle.h"

#include "platform/toolkit/look/ToolkitTheme.h"

QString MenuStyleSheet()
{
    // %1 is used twice, for the menu's border and for its separator line, so both take the border
    // colour.
    return QStringLiteral("QMenu{background:white;border:1px solid %1;border-radius:8px;padding:5px 0px;}"
                          "QMenu::item{padding:6px 22px 6px 18px;margin:0px 5px;border-radius:5px;color:%2;}"
                          "QMenu::item:selected{background:%3;color:white;}"
                          "QMenu::item:disabled{color:%4;}"
                          "QMenu::separator{height:1px;background:%1;margin:4px 10px;}")
        .arg(Theme::Border().name(), Theme::Text().name(), Theme::Accent().name(), Theme::TextMuted().name());
}

QString ScrollBarStyleSheet()
{
    // Zero-sized add-line and sub-line hide the arrow buttons. The 24-pixel minimum keeps the
    // handle large enough to grab on a long list, and the transparent pages leave only the handle
    // drawn.
    return QStringLiteral("QScrollBar:vertical{width:8px;background:transparent;margin:2px 1px 2px 0px;}"
                          "QScrollBar:horizontal{height:8px;background:transparent;margin:0px 2px 1px 2px;}"
                          "QScrollBar::handle{background:rgba(0,0,0,70);border-radius:3px;}"
                          "QScrollBar::handle:hover{background:rgba(0,0,0,110);}"
                          "QScrollBar::handle:vertical{min-height:24px;}"
                          "QScrollBar::handle:horizontal{min-width:24px;}"
                          "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"
                          "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}");
}
