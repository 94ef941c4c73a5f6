#include "platform/toolkit/look/DecodePicture.h"

#include <optional>

#include <QBuffer>
#include <QImageReader>

#include "platform/toolkit/look/DecodeCost.h"
#include "platform/toolkit/look/PictureFile.h"

namespace {

// The largest picture read at all: a plain PNG of this size takes about 0.2 s to read.
constexpr qint64 MostPixels = 4096LL * 4096;
// What a decode may hold beside its result: a 2048 x 2048 picture decoded whole.
constexpr qint64 MostHeldBytes = 16LL * 1024 * 1024;
// The blocks a JPEG's scans may walk: a baseline picture of 16 megapixels once, a progressive
// one of 4 megapixels in some 40 scans (a usual one has 10); 20,000 repeats of one scan over a
// 4096 x 3072 picture walk 4 billion, some 20 s.
constexpr qint64 MostBlockPasses = 4LL * 1024 * 1024;

} // namespace

QImage DecodePicture(const std::string& bytes, const QSize& limit)
{
    // The size and the cost come from the bytes alone; the decoder sees only what was judged.
    const std::optional<PictureFile> file = ReadPictureFile(bytes);
    if (!file)
        return {};
    const QSize size = file->size;
    const bool scaled = limit.isValid() && (size.width() > limit.width() || size.height() > limit.height());
    const DecodeCost cost = EstimateDecodeCost(file->bytes, file->format, size, scaled);
    if (qint64(size.width()) * size.height() > MostPixels || cost.heldBytes > MostHeldBytes ||
        cost.blockPasses > MostBlockPasses)
        return {};
    QByteArray data = QByteArray::fromRawData(file->bytes.data(), qsizetype(file->bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, file->format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (scaled)
        reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (limit.isValid() && (image.width() > limit.width() || image.height() > limit.height()))
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
