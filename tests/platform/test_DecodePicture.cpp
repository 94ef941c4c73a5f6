#include <cstdint>
#include <functional>
#include <string>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/toolkit/look/DecodePicture.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ToolkitHost.h"

namespace {

std::string Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string SolidJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    return Encoded(image, "JPEG");
}

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    return BigEndian(std::uint32_t(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A grey PNG of the size in Adam7 interlacing, which Qt's reader can only decode whole.
std::string InterlacedGreyPng(int width, int height)
{
    struct Pass
    {
        int x0, y0, dx, dy;
    };
    const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string raw;
    for (const Pass& p : passes) {
        const int columns = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const int rows = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        if (columns == 0)
            continue;
        for (int r = 0; r < rows; ++r)
            raw += '\0' + std::string(std::size_t(columns), char(0x80));
    }
    const QByteArray packed = qCompress(QByteArray::fromStdString(raw), 9).mid(4); // zlib, no length prefix
    const std::string header = BigEndian(std::uint32_t(width)) + BigEndian(std::uint32_t(height)) +
                               std::string{8, 0, 0, 0, 1}; // 8-bit grey, interlaced
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
           Chunk("IDAT", std::string(packed.constData(), std::size_t(packed.size()))) + Chunk("IEND", "");
}

struct Case
{
    const char* name;
    std::function<std::string()> bytes;
    QSize limit;
    QSize decoded; // invalid: refused
};

// Pictures from the network are judged before they are decoded: a few kilobytes of PNG may hold
// 31 megapixels, which decoded whole take 125 MB, and a few hundred of JPEG a progression that
// takes twenty seconds or a hundred megabytes of coefficients.
TEST(DecodePicture, CostlyPicturesAreRefusedAndTheOthersDecodedScaledWithinAFewMegabytes)
{
    const Case cases[] = {
        {"a small PNG is scaled to the limit", [] { return SolidPng(300, 200, Qt::red); }, {120, 120}, {120, 80}},
        {"a 2048 x 2048 PNG is decoded whole", [] { return SolidPng(2048, 2048, Qt::red); }, {}, {2048, 2048}},
        {"a plain 4096 x 4096 PNG decodes straight to the limit",
         [] { return BlackPng(4096, 4096); },
         {120, 120},
         {120, 120}},
        {"a plain 8192 x 8192 PNG is refused", [] { return BlackPng(8192, 8192); }, {120, 120}, {}},
        {"a 16-bit 1024 x 1024 PNG is decoded", [] { return BlackPng(1024, 1024, 16); }, {120, 120}, {120, 120}},
        {"a 16-bit 2048 x 2048 PNG, read whole at 8 bytes a pixel, is refused",
         [] { return BlackPng(2048, 2048, 16); },
         {120, 120},
         {}},
        {"an interlaced 5600 x 5600 PNG is refused", [] { return InterlacedGreyPng(5600, 5600); }, {120, 120}, {}},
        {"an interlaced 300 x 200 PNG is decoded", [] { return InterlacedGreyPng(300, 200); }, {120, 120}, {120, 80}},
        {"a 4000 x 3000 JPEG decodes straight to the limit",
         [] { return SolidJpeg(4000, 3000); },
         {120, 120},
         {120, 90}},
        {"a 5000 x 4000 JPEG is refused", [] { return SolidJpeg(5000, 4000); }, {120, 120}, {}},
        {"a 4000 x 3000 JPEG asked for whole is refused", [] { return SolidJpeg(4000, 3000); }, {}, {}},
        {"a progressive 2048 x 2048 JPEG of ten scans is decoded",
         [] { return ManyScanJpeg(2048, 2048, 10); },
         {120, 120},
         {120, 120}},
        {"a progressive 4096 x 3072 JPEG of one scan 20,000 times is refused",
         [] { return ManyScanJpeg(4096, 3072, 20000); },
         {120, 120},
         {}},
        {"a progressive 1024 x 1024 JPEG of 300 scans is refused",
         [] { return ManyScanJpeg(1024, 1024, 300); },
         {120, 120},
         {}},
        {"a progressive CMYK 1024 x 1024 JPEG is decoded",
         [] { return ProgressiveCmykJpeg(1024, 1024); },
         {120, 120},
         {120, 120}},
        {"a progressive CMYK 4096 x 3072 JPEG, 100 MB of coefficients, is refused",
         [] { return ProgressiveCmykJpeg(4096, 3072); },
         {120, 120},
         {}},
        {"a PNG header alone", [] { return SolidPng(64, 64, Qt::red).substr(0, 40); }, {120, 120}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        QImage image;
        const long growth = PeakGrowthMb([&] { image = DecodePicture(bytes, c.limit); });
        if (c.decoded.isValid()) {
            EXPECT_EQ(image.size(), c.decoded);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        } else {
            EXPECT_TRUE(image.isNull()) << image.width() << " x " << image.height();
        }
        EXPECT_LT(growth, 40) << "MB above the level before the decode";
    }
}

// What may be decoded on the window's thread: small pictures in small files, nothing whose
// size or progression makes it slow.
TEST(DecodePicture, OnlySmallCheapPicturesDecodeInPassing)
{
    EXPECT_TRUE(DecodesInPassing(SolidPng(128, 128, Qt::red)));
    EXPECT_TRUE(DecodesInPassing(ManyScanJpeg(256, 256, 10)));
    EXPECT_TRUE(DecodesInPassing("not a picture"));
    EXPECT_FALSE(DecodesInPassing(SolidPng(300, 300, Qt::red)));
    EXPECT_FALSE(DecodesInPassing(ManyScanJpeg(256, 256, 200)));
    EXPECT_FALSE(DecodesInPassing(SolidPng(64, 64, Qt::red) + std::string(300 * 1024, '\0')));
}

} // namespace
