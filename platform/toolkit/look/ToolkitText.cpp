#include "platform/toolkit/look/ToolkitText.h"

#include <algorithm>

#include "platform/system/Iconv.h"

QString GbkToQString(std::string_view gbk)
{
    if (gbk.empty())
        return {};
    const std::string utf8 = ConvertEncoding(gbk, Encoding::Gbk, Encoding::Utf8);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToGbk(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    return ConvertEncoding(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), Encoding::Utf8,
                           Encoding::Gbk);
}

QString ShownText(const QString& text, qsizetype mostCharacters, qsizetype mostLines)
{
    qsizetype end = std::min(text.size(), std::max<qsizetype>(0, mostCharacters));
    if (mostLines > 0) {
        qsizetype lines = 1;
        for (qsizetype i = 0; i < end; ++i) {
            if (text[i] == QLatin1Char('\n') && ++lines > mostLines) {
                end = i;
                break;
            }
        }
    }
    if (end == text.size())
        return text;
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QString PlainTooltip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A tooltip that looks like markup would be rendered as rich text; escaping it
    // inside an explicit rich-text block shows every character as typed. Its lines are
    // never wrapped, so a long text would make a window as wide as the text.
    QString escaped = ShownText(text, 1000, 30).toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
}
