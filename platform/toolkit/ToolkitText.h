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

// A tooltip text that Qt shows as plain text whatever it contains.
QString PlainTooltip(const QString& text);
