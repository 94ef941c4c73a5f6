#pragma once

#include <string_view>

#include <QFont>
#include <QStringList>

// Font styles as the toolkit's controls take them (bits).
namespace ToolkitFontStyle {
constexpr int Bold = 1;
constexpr int Italic = 2;
constexpr int Underline = 4;
} // namespace ToolkitFontStyle

// The families tried for a font name the program uses ("黑体", "宋体"); any other
// name is tried as it is, then the CJK fallbacks.
QStringList FontFamilies(std::string_view gbkName);

// A font of the given family name (GBK), pixel size and style bits. An empty name
// is the toolkit's default font "宋体"; size 0 is the default size.
QFont ToolkitFont(std::string_view gbkName = {}, int pixelSize = 0, int style = 0);

// The toolkit's default font size in pixels.
constexpr int DefaultFontPixelSize = 12;

// The font made smaller, a pixel at a time down to 9 pixels, until the text fits in width
// pixels: a fixed-size button keeps its whole caption.
QFont FontFittingWidth(const QFont& font, const QString& text, int width);
