#include "platform/toolkit/DecodePicture.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// A picture is decoded whole only up to this many pixels (16 MB at 32 bits a pixel).
constexpr qint64 MostPixelsDecodedWhole = 2048LL * 2048;
// Asked for smaller, a reader that really decodes to the smaller size reads a few lines at a
// time: a plain PNG, a JPEG. A progressive JPEG still keeps coefficients for the whole picture
// (about 3 bytes a pixel), so JPEGs have a bound of their own.
constexpr qint64 MostPixelsDecodedScaled = 8192LL * 8192;
constexpr qint64 MostJpegPixelsDecodedScaled = 4096LL * 3072;

// Whether the reader of these bytes decodes straight to a smaller size. An interlaced PNG is
// decoded whole and scaled afterwards, as are the other formats.
bool ReallyScales(const QByteArray& format, const std::string& bytes, qint64 pixels)
{
    if (format == "jpeg" || format == "jpg")
        return pixels <= MostJpegPixelsDecodedScaled;
    if (format == "png") {
        // The interlace method is the last byte of the header chunk, which comes first.
        constexpr std::size_t InterlaceAt = 8 + 8 + 12;
        return bytes.size() > InterlaceAt && bytes[InterlaceAt] == 0 && pixels <= MostPixelsDecodedScaled;
    }
    return false;
}

} // namespace

QImage DecodePicture(const std::string& bytes, const QSize& limit)
{
    if (bytes.empty())
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size comes from the header alone; nothing is decoded before it is judged.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    const qint64 pixels = qint64(size.width()) * size.height();
    const bool tooLarge = limit.isValid() && (size.width() > limit.width() || size.height() > limit.height());
    if (pixels > MostPixelsDecodedWhole && (!tooLarge || !ReallyScales(reader.format(), bytes, pixels)))
        return {};
    if (tooLarge)
        reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (limit.isValid() && (image.width() > limit.width() || image.height() > limit.height()))
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
