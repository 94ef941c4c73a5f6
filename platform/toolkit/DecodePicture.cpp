#include "platform/toolkit/DecodePicture.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

namespace {
constexpr qint64 MostPixelsDecodedWhole = 64LL * 1024 * 1024;
}

QImage DecodePicture(const std::string& bytes, const QSize& limit)
{
    if (bytes.empty())
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    const bool tooLarge = limit.isValid() && (size.width() > limit.width() || size.height() > limit.height());
    if (tooLarge) {
        if (qint64(size.width()) * size.height() > MostPixelsDecodedWhole &&
            !reader.supportsOption(QImageIOHandler::ScaledSize))
            return {};
        reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio));
    } else if (qint64(size.width()) * size.height() > MostPixelsDecodedWhole) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (limit.isValid() && (image.width() > limit.width() || image.height() > limit.height()))
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
