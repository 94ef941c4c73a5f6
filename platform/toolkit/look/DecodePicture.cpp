#include "platform/toolkit/look/DecodePicture.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/toolkit/look/DecodeCost.h"

namespace {

// The largest picture read at all: a plain PNG of this size takes about 0.2 s to read.
constexpr qint64 MostPixels = 4096LL * 4096;
// What a decode may hold beside its result: a 2048 x 2048 picture decoded whole.
constexpr qint64 MostHeldBytes = 16LL * 1024 * 1024;
// The blocks a JPEG's scans may walk: a baseline picture of 16 megapixels once, a progressive
// one of 4 megapixels in some 40 scans (a usual one has 10); 20,000 repeats of one scan over a
// 4096 x 3072 picture walk 4 billion, some 20 s.
constexpr qint64 MostBlockPasses = 4LL * 1024 * 1024;

// Decoded in passing: a small picture in a small file.
constexpr qint64 MostPixelsInPassing = 256LL * 256;
constexpr std::size_t MostBytesInPassing = 256 * 1024;
constexpr qint64 MostBlockPassesInPassing = 64LL * 1024;

// A reader over the bytes, with what it will cost to decode them at the limit.
struct Judged
{
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
    QSize size;
    bool scaled = false;
    DecodeCost cost;

    Judged(const std::string& bytes, const QSize& limit)
        : data(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))), buffer(&data)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
        // The size comes from the header alone; nothing is decoded before it is judged.
        size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return;
        scaled = limit.isValid() && (size.width() > limit.width() || size.height() > limit.height());
        cost = EstimateDecodeCost(bytes, reader.format(), size, scaled);
    }
    bool Usable() const { return size.isValid() && !size.isEmpty(); }
    qint64 Pixels() const { return qint64(size.width()) * size.height(); }
};

} // namespace

QImage DecodePicture(const std::string& bytes, const QSize& limit)
{
    if (bytes.empty())
        return {};
    Judged judged(bytes, limit);
    if (!judged.Usable() || judged.Pixels() > MostPixels || judged.cost.heldBytes > MostHeldBytes ||
        judged.cost.blockPasses > MostBlockPasses)
        return {};
    QImageReader& reader = judged.reader;
    if (judged.scaled)
        reader.setScaledSize(judged.size.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (limit.isValid() && (image.width() > limit.width() || image.height() > limit.height()))
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool DecodesInPassing(const std::string& bytes)
{
    if (bytes.size() > MostBytesInPassing)
        return false;
    if (bytes.empty())
        return true;
    const Judged judged(bytes, QSize());
    // Bytes no reader knows fail at once.
    return !judged.Usable() ||
           (judged.Pixels() <= MostPixelsInPassing && judged.cost.blockPasses <= MostBlockPassesInPassing);
}
