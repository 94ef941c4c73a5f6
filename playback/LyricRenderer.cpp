#include "playback/LyricRenderer.h"

#include <mutex>

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/system/Iconv.h"
#include "playback/LyricPictures.h"
#include "playback/LyricsLineWindow.h"

namespace {

QString GbkToQString(const std::string& gbk)
{
    return QString::fromUtf8(ConvertEncoding(gbk, Encoding::Gbk, Encoding::Utf8));
}

QColor ArgbColor(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// The baseline below the layout box's top. The stand-in families have taller line boxes
// than the one the size rule was made for, so a plain ascent would push the ideographs
// out of the surface's bottom: centre a reference ideograph in the em box instead.
qreal BaselineOffset(const QFont& font, int size)
{
    const QFontMetricsF metrics(font);
    // When the font has no glyph for the reference ideograph, its box is empty and the plain
    // ascent is used instead.
    const QRectF ideograph = metrics.tightBoundingRect(QString(QChar(0x56FD)));
    if (ideograph.isEmpty())
        return metrics.ascent();
    return (size - ideograph.height()) / 2 - ideograph.top();
}

QPainterPath TextPath(const QString& text, const QFont& font, qreal x, qreal y)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addText(x, y, font, text);
    return path;
}

} // namespace

std::uint32_t ColorWithAlpha(std::uint32_t colorref, int alpha)
{
    // COLORREF keeps red in the low byte; for example 0x00B133 with alpha 255 gives red 0x33,
    // green 0xB1, blue 0x00, so 0xFF33B100.
    const std::uint32_t red = colorref & 0xFF;
    const std::uint32_t green = (colorref >> 8) & 0xFF;
    const std::uint32_t blue = (colorref >> 16) & 0xFF;
    return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (red << 16) | (green << 8) | blue;
}

int LyricLineWidth(std::size_t bytes, int size)
{
    // The result is truncated toward zero; for example 5 bytes at size 30 gives 30 * 3.5 = 105
    // pixels.
    return static_cast<int>(size * (static_cast<double>(bytes) / 2 + 1));
}

QImage RenderLyricLine(const std::string& text, int size, const std::string& fontName, std::uint32_t topColor,
                       std::uint32_t bottomColor)
{
    const int width = LyricLineWidth(text.size(), size);
    const int height = size + 5;
    // A negative size makes a dimension 0, so the image is null and the check below returns it
    // without painting.
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (text.empty() || size <= 0 || image.isNull())
        return image;

    QFont font;
    // The named font comes first; the later families are used only for characters it lacks or when
    // it is missing.
    font.setFamilies({GbkToQString(fontName), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(size);
    font.setBold(true);
    const QString letters = GbkToQString(text);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor shadow = ArgbColor(ColorWithAlpha(0, 50));
    const qreal baseline = BaselineOffset(font, size);
    // The shadow is painted before the letters so that they cover it where the two overlap.
    const QPainterPath shadowPath = TextPath(letters, font, 2, 2 + baseline);
    painter.strokePath(shadowPath, QPen(shadow, 2.0));
    painter.fillPath(shadowPath, shadow);

    const QPainterPath letterPath = TextPath(letters, font, 0, baseline);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, ArgbColor(ColorWithAlpha(topColor, 255)));
    gradient.setColorAt(1, ArgbColor(ColorWithAlpha(bottomColor, 255)));
    // The gradient spans rows 0 to size; RepeatSpread restarts it in the 5 rows below.
    gradient.setSpread(QGradient::RepeatSpread);
    // Outline first, so the fill covers the inner half of the stroke.
    painter.strokePath(letterPath, QPen(ArgbColor(ColorWithAlpha(0, 155)), 2.0));
    painter.fillPath(letterPath, gradient);
    return image;
}

namespace {

// The lock is held while a picture is fetched and shown, so a slow render delays later draws
// instead of being overtaken by them.
std::mutex DrawingOrder;

} // namespace

void DrawLyricLine(WindowHandle window, int width, const std::string& text, int size, const std::string& fontName,
                   std::uint32_t topColor, std::uint32_t bottomColor)
{
    std::lock_guard lock(DrawingOrder);
    ShowLyricImage(window, LyricLinePicture({text, size, fontName, topColor, bottomColor}), width, false);
}

bool DrawLyricLineWhen(const std::function<bool()>& stillWanted, bool centre, WindowHandle window, int width,
                       const std::string& text, int size, const std::string& fontName, std::uint32_t topColor,
                       std::uint32_t bottomColor)
{
    std::lock_guard lock(DrawingOrder);
    // The check runs under the lock, so a stale draw is dropped before it can show after a newer
    // one.
    if (!stillWanted())
        return false;
    ShowLyricImage(window, LyricLinePicture({text, size, fontName, topColor, bottomColor}), width, centre);
    return true;
}
