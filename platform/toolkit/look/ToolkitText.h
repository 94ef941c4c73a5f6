#pragma once

#include <string>
#include <string_view>

#include <QString>

// The program's texts are GBK bytes; Qt wants UTF-16. These two are the only
// crossing points of the toolkit.

// GBK bytes to a QString.
QString GbkToQString(std::string_view gbk);

// A QString to GBK bytes ("?" for what GBK cannot hold).
std::string QStringToGbk(const QString& text);

// Most characters a control shows: outside text of any length is cut to it before Qt lays it
// out (a label, a button, a title); a tooltip and a message box show less.
inline constexpr qsizetype MostShownCharacters = 10000;

// The text cut to at most mostCharacters UTF-16 units and, with mostLines > 0, to at most that
// many lines, never inside a surrogate pair; a cut text ends in "…".
QString ShownText(const QString& text, qsizetype mostCharacters = MostShownCharacters, qsizetype mostLines = 0);

// A tooltip text that Qt shows as plain text whatever it contains (at most 1000 characters
// on 30 lines).
QString PlainTooltip(const QString& text);
