/*
 * Builds the toolkit's QFonts from GBK family names: FontFamilies gives an ordered list of
 * families to try, ToolkitFont adds size and style bits, and FontFittingWidth shrinks a font until
 * the text fits.
 */
#include "platform/toolkit/look/ToolkitFonts.h"

#include <QFontMetrics>

#include "platform/toolkit/look/ToolkitText.h"

QStringList FontFamilies(std::string_view gbkName)
{
    // Each of the two named fonts lists its native name, its Latin name and CJK fallbacks, each
    // tried when the families before it are missing.
    if (gbkName == "黑体")
        return {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
                QStringLiteral("WenQuanYi Zen Hei")};
    if (gbkName.empty() || gbkName == "宋体")
        return {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                QStringLiteral("WenQuanYi Zen Hei")};
    return {GbkToQString(gbkName), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
}

QFont ToolkitFont(std::string_view gbkName, int pixelSize, int style)
{
    QFont font;
    font.setFamilies(FontFamilies(gbkName));
    // A size of zero or less becomes 12 pixels.
    font.setPixelSize(pixelSize > 0 ? pixelSize : DefaultFontPixelSize);
    font.setBold((style & ToolkitFontStyle::Bold) != 0);
    font.setItalic((style & ToolkitFontStyle::Italic) != 0);
    font.setUnderline((style & ToolkitFontStyle::Underline) != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont FontFittingWidth(const QFont& font, const QString& text, int width)
{
    constexpr int SmallestPixels = 9;
    QFont fitted = font;
    // The whole text is measured again at each pixel smaller. At 9 pixels the loop stops even if
    // the text still overflows, and a font sized in points (pixelSize of -1) comes back unchanged.
    while (fitted.pixelSize() > SmallestPixels && QFontMetrics(fitted).horizontalAdvance(text) > width)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}
