#include "platform/toolkit/look/OwnPictures.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>

#include <QBuffer>
#include <QImageReader>

#include "platform/toolkit/look/DecodePicture.h"

namespace {

// The program's icon is shown in the caption, the taskbar, the player panel and the tips: a
// small own picture is decoded once and kept whole (a few tens of kilobytes each).
constexpr qint64 MostPixelsKept = 256LL * 256;

struct OwnPicture
{
    std::string bytes;
    QImage whole; // null until first decoded
};

// The own pictures by their length: a handful of small files, compared whole.
struct Noted
{
    std::mutex lock;
    std::multimap<std::size_t, OwnPicture> pictures;
};

Noted& TheNoted()
{
    static auto* noted = new Noted;
    return *noted;
}

// Under the lock: the noted picture of these bytes, or null.
OwnPicture* FindLocked(Noted& noted, std::string_view bytes)
{
    const auto [first, last] = noted.pictures.equal_range(bytes.size());
    for (auto it = first; it != last; ++it)
        if (it->second.bytes == bytes)
            return &it->second;
    return nullptr;
}

// A reader of the bytes in their format; the bytes outlive it.
struct Reader
{
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
    Reader(std::string_view bytes, const QByteArray& format)
        : data(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))), buffer(&data)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        // Else every image plugin is loaded and asked whether it reads this format.
        reader.setAutoDetectImageFormat(false);
    }
    // The picture, no larger than the limit (an invalid limit: whole).
    QImage Read(const QSize& limit)
    {
        const QSize size = reader.size();
        if (limit.isValid() && size.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
            reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        QImage image = reader.read();
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
};

bool Larger(const QImage& image, const QSize& limit)
{
    return limit.isValid() && (image.width() > limit.width() || image.height() > limit.height());
}

} // namespace

void NoteOwnPicture(std::string_view bytes)
{
    if (bytes.empty() || PictureFormatOf(bytes).isEmpty())
        return;
    Noted& noted = TheNoted();
    std::lock_guard guard(noted.lock);
    if (!FindLocked(noted, bytes))
        noted.pictures.emplace(bytes.size(), OwnPicture{std::string(bytes), {}});
}

bool IsOwnPicture(std::string_view bytes)
{
    Noted& noted = TheNoted();
    std::lock_guard guard(noted.lock);
    return FindLocked(noted, bytes) != nullptr;
}

QByteArray PictureFormatOf(std::string_view bytes)
{
    using namespace std::string_view_literals;
    static const std::array<std::pair<std::string_view, const char*>, 6> signatures = {{
        {"\x89PNG\r\n\x1a\n"sv, "png"},
        {"\xFF\xD8\xFF"sv, "jpeg"},
        {"GIF87a"sv, "gif"},
        {"GIF89a"sv, "gif"},
        {"BM"sv, "bmp"},
        {"\0\0\1\0"sv, "ico"},
    }};
    for (const auto& [signature, format] : signatures)
        if (bytes.substr(0, signature.size()) == signature)
            return format;
    return {};
}

QImage DecodeOwnPicture(std::string_view bytes, const QSize& limit)
{
    const QByteArray format = PictureFormatOf(bytes);
    if (format.isEmpty())
        return {};
    Noted& noted = TheNoted();
    QImage whole;
    {
        std::lock_guard guard(noted.lock);
        if (const OwnPicture* own = FindLocked(noted, bytes))
            whole = own->whole;
    }
    if (whole.isNull()) {
        Reader reader(bytes, format);
        const QSize size = reader.reader.size();
        // A large one (a background) is read at the size asked for, and not kept.
        if (!size.isValid() || qint64(size.width()) * size.height() > MostPixelsKept)
            return reader.Read(limit);
        whole = reader.Read(QSize());
        std::lock_guard guard(noted.lock);
        if (OwnPicture* own = FindLocked(noted, bytes))
            own->whole = whole;
    }
    if (!Larger(whole, limit))
        return whole;
    return whole.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage DecodeAnyPicture(const std::string& bytes, const QSize& limit)
{
    return IsOwnPicture(bytes) ? DecodeOwnPicture(bytes, limit) : DecodePicture(bytes, limit);
}
