#include <cstdint>
#include <functional>
#include <string>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/toolkit/look/DecodePicture.h"
#include "tests/support/BoundedChild.h"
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
    QSize decoded;   // invalid: refused
    int alpha = 255; // at the centre of what is decoded
};

// Decodes the case's bytes and checks what comes out, and that the decode took little memory.
void CheckDecode(const Case& c)
{
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes();
    QImage image;
    const long growth = PeakGrowthMb([&] { image = DecodePicture(bytes, c.limit); });
    if (c.decoded.isValid()) {
        ASSERT_EQ(image.size(), c.decoded);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), c.alpha);
    } else {
        EXPECT_TRUE(image.isNull()) << image.width() << " x " << image.height();
    }
    EXPECT_LT(growth, 40) << "MB above the level before the decode";
}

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
        {"a 16-bit 1024 x 1024 PNG is decoded (black, transparent)",
         [] { return BlackPng(1024, 1024, 16); },
         {120, 120},
         {120, 120},
         0},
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
    for (const Case& c : cases)
        CheckDecode(c);
}

QImage Filled(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// A picture with a palette whose one colour is transparent (PLTE and tRNS).
std::string TransparentPalettePng()
{
    QImage image(40, 40, QImage::Format_Indexed8);
    image.setColorTable({qRgba(0, 0, 0, 0)});
    image.fill(0);
    return Encoded(image, "PNG");
}

// A PNG with one more chunk of the kind given put before its image data.
std::string PngWithChunk(const std::string& png, const std::string& type, const std::string& data)
{
    const std::size_t afterHeader = 8 + 12 + 13;
    return png.substr(0, afterHeader) + Chunk(type, data) + png.substr(afterHeader);
}

// A JPEG with comments, a colour profile and other application data before its frame.
std::string JpegWithAsides(int width, int height, int asides)
{
    const std::string jpeg = SolidJpeg(width, height);
    std::string asideBytes;
    const std::string body(60000, 'x');
    for (int n = 0; n < asides; ++n)
        for (const char marker : {char(0xFE), char(0xE2), char(0xE9)})
            asideBytes += std::string{char(0xFF), marker, char((body.size() + 2) >> 8), char(body.size() + 2)} + body;
    return jpeg.substr(0, 2) + asideBytes + jpeg.substr(2);
}

// The file is judged by what it holds, before any decoder reads it: text chunks that inflate to
// hundreds of megabytes never reach the decoder, an ICO is judged by the picture in it, and only
// PNG, JPEG and ICO are taken. A fault here takes gigabytes, so the cases run in a child process
// under a bound.
TEST(DecodePicture, FilesAreJudgedByWhatTheyHoldBeforeAnyDecoderReadsThem)
{
    const Case cases[] = {
        {TextHeavyPictures[0].name, TextHeavyPictures[0].bytes, {120, 120}, {60, 60}},
        {TextHeavyPictures[1].name, TextHeavyPictures[1].bytes, {120, 120}, {60, 60}},
        {TextHeavyPictures[2].name, TextHeavyPictures[2].bytes, {120, 120}, {}},
        {TextHeavyPictures[3].name, TextHeavyPictures[3].bytes, {120, 120}, {60, 60}},
        {"an ICO holding a 64 x 64 PNG", [] { return IcoHolding(SolidPng(64, 64, Qt::red), 64); }, {32, 32}, {32, 32}},
        {"an ICO of a 48 x 48 bitmap", [] { return Encoded(Filled(48, 48), "ICO"); }, {120, 120}, {48, 48}},
        {"a palette PNG whose colour is transparent", TransparentPalettePng, {120, 120}, {40, 40}, 0},
        {"a JPEG of 60 comments, profiles and application segments of 60 KB",
         [] { return JpegWithAsides(64, 64, 20); },
         {120, 120},
         {64, 64}},
        {"a BMP", [] { return Encoded(Filled(64, 64), "BMP"); }, {120, 120}, {}},
        {"a PNG with a critical chunk of an unknown kind",
         [] { return PngWithChunk(SolidPng(64, 64, Qt::red), "QUUX", "x"); },
         {120, 120},
         {}},
        {"a PNG whose image data is damaged",
         [] {
             std::string png = SolidPng(64, 64, Qt::red);
             png[png.find("IDAT") + 6] ^= 0x55;
             return png;
         },
         {120, 120},
         {}},
    };
    RunInBoundedChild(1024, [&] {
        for (const Case& c : cases)
            CheckDecode(c);
    });
}

} // namespace
