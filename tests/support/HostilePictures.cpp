/*
 * Builds costly but valid picture files from raw bytes. The JPEG helpers write a progressive
 * frame, with its tables as marker segments, and then scans whose entropy-coded bits pass through
 * BitWriter. The PNG helpers deflate black rows with zlib. TextChunkPng and ManyChunkPng split a
 * BlackPng result with PngChunks and insert their extra chunks after IHDR. IcoHolding wraps any
 * picture's bytes in a one-entry icon directory.
 */
#include "tests/support/HostilePictures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace {

std::string Be16(int v)
{
    return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}

std::string Be32(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Segment(unsigned char marker, const std::string& body)
{
    // The length counts its own two bytes but not the marker, so a 14-byte body is written with
    // length 16.
    return std::string{char(0xFF), char(marker)} + Be16(int(body.size()) + 2) + body;
}

// Entropy-coded bits, most significant first, with a 0x00 stuffed after every 0xFF and the last
// byte padded with ones.
class BitWriter
{
  public:
    void Put(std::uint32_t bits, int count)
    {
        for (int k = count - 1; k >= 0; --k) {
            m_byte = (m_byte << 1) | ((bits >> k) & 1);
            if (++m_filled == 8)
                Flush();
        }
    }
    std::string Finish()
    {
        // Pads with 1 bits only up to the byte boundary, adding nothing when the last byte is
        // full. The bytes are moved out, so a writer yields them once.
        while (m_filled != 0)
            Put(1, 1);
        return std::move(m_bytes);
    }

  private:
    void Flush()
    {
        m_bytes += char(m_byte);
        // A 0xFF in the data would read as a marker, hence the stuffed zero.
        if (m_byte == 0xFF)
            m_bytes += '\0';
        m_byte = 0;
        m_filled = 0;
    }
    std::string m_bytes;
    unsigned m_byte = 0;
    int m_filled = 0;
};

// DC table 0: categories 0 and 1, coded "0" and "10".
std::string DcTable()
{
    std::string counts(16, '\0');
    counts[0] = 1;
    counts[1] = 1;
    // 0x00 is class DC with id 0, followed by the 16 per-length counts and the symbols in code
    // order.
    return std::string{0x00} + counts + '\0' + '\1';
}

// AC table 1: the end-of-band runs EOB14 coded "0", EOB0 to EOB13 in five bits from "10000".
std::string AcTable()
{
    std::string counts(16, '\0');
    counts[0] = 1;
    // With canonical codes, the first five-bit code after "0" is 10000, which is 16. So EOBn for n
    // below 14 is 16 + n, as EmptyAcScan writes it.
    counts[4] = 14;
    std::string symbols{char(0xE0)};
    for (int n = 0; n < 14; ++n)
        symbols += char(n << 4);
    return std::string{0x11} + counts + symbols;
}

int BlocksAcross(int pixels)
{
    return (pixels + 7) / 8;
}

// Everything before the scans: the frame of a progressive JPEG with one quantisation table, a DC
// table and an AC table of empty-block runs.
std::string ProgressiveHeader(int width, int height, int components, bool adobe)
{
    std::string jpeg{char(0xFF), char(0xD8)};
    // An Adobe APP14 segment with transform 0 marks the four components as CMYK.
    if (adobe)
        jpeg += Segment(0xEE, std::string("Adobe", 5) + Be16(100) + Be16(0) + Be16(0) + '\0');
    jpeg += Segment(0xDB, '\0' + std::string(64, '\1'));
    std::string frame = std::string{8} + Be16(height) + Be16(width) + char(components);
    for (int c = 1; c <= components; ++c)
        frame += std::string{char(c), 0x11, 0};
    jpeg += Segment(0xC2, frame);
    jpeg += Segment(0xC4, DcTable() + AcTable());
    return jpeg;
}

// The first DC scan of every component at once: no block differs from the one before.
std::string FlatDcScan(int width, int height, int components)
{
    std::string header{char(components)};
    for (int c = 1; c <= components; ++c)
        header += std::string{char(c), 0x00};
    header += std::string{0, 0, 0};
    BitWriter bits;
    const long long blocks = (long long)BlocksAcross(width) * BlocksAcross(height) * components;
    // Category 0 is a DC difference of zero, so every block keeps DC 0 (mid grey), and the
    // all-zero bits need no stuffing. 4096 x 3072 pixels give 196,608 bits per component.
    for (long long b = 0; b < blocks; ++b)
        bits.Put(0, 1);
    return Segment(0xDA, header) + bits.Finish();
}

// The first AC scan of component 1 over the whole band: every block empty, told as runs of
// 2^n + n extra bits (EOBn).
std::string EmptyAcScan(int width, int height)
{
    const std::string header{1, 1, 0x01, 1, 63, 0};
    BitWriter bits;
    long long blocks = (long long)BlocksAcross(width) * BlocksAcross(height);
    while (blocks > 0) {
        int n = 14;
        // Takes the largest EOBn, up to EOB14, whose 2^n fits the blocks left; one run covers 2^n
        // to 2^(n+1) - 1 blocks. For 196,608 blocks that is six EOB14 runs of 32,767, then n = 2
        // for the last 6, coded 10010 with extra bits 10.
        while ((1LL << n) > blocks)
            --n;
        const long long run = std::min(blocks, (2LL << n) - 1);
        if (n == 14)
            bits.Put(0, 1);
        else
            bits.Put(std::uint32_t(16 + n), 5);
        bits.Put(std::uint32_t(run - (1LL << n)), n);
        blocks -= run;
    }
    return Segment(0xDA, header) + bits.Finish();
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
    const auto crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    return Be32(std::uint32_t(data.size())) + typed + Be32(crc);
}

} // namespace

std::string ManyScanJpeg(int width, int height, int scans)
{
    std::string jpeg = ProgressiveHeader(width, height, 1, false) + FlatDcScan(width, height, 1);
    const std::string scan = EmptyAcScan(width, height);
    jpeg.reserve(jpeg.size() + scan.size() * std::size_t(scans) + 2);
    for (int s = 0; s < scans; ++s)
        jpeg += scan;
    return jpeg + std::string{char(0xFF), char(0xD9)};
}

std::string ProgressiveCmykJpeg(int width, int height)
{
    return ProgressiveHeader(width, height, 4, true) + FlatDcScan(width, height, 4) +
           std::string{char(0xFF), char(0xD9)};
}

std::string BlackPng(int width, int height, int bitDepth)
{
    const bool deep = bitDepth == 16;
    // One filter byte, then 3 bytes per pixel (8-bit RGB) or 8 (16-bit RGBA); a width of 8192
    // gives 24,577 bytes.
    const std::size_t rowBytes = 1 + std::size_t(width) * (deep ? 8 : 3);
    const std::vector<Bytef> row(rowBytes, 0); // filter "none", black
    z_stream z{};
    deflateInit(&z, 6);
    std::string packed;
    std::vector<Bytef> out(1 << 16);
    for (int y = 0; y < height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        // Only the last row finishes the stream. The loop drains the 64 KiB buffer until deflate
        // stops filling it, and on the last row until all input is used.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
    }
    deflateEnd(&z);
    const std::string header = Be32(std::uint32_t(width)) + Be32(std::uint32_t(height)) +
                               std::string{char(bitDepth), char(deep ? 6 : 2), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

namespace {

const std::string PngSignature("\x89PNG\r\n\x1a\n", 8);

// The chunks of a PNG after its signature, whole.
std::vector<std::string> PngChunks(const std::string& png)
{
    std::vector<std::string> chunks;
    // Each chunk is length, type, data and CRC, which is 12 + length bytes, and the walk stops
    // when fewer than 12 bytes remain. A BlackPng result yields IHDR, IDAT and IEND, which the
    // callers index by position.
    for (std::size_t at = PngSignature.size(); at + 12 <= png.size();) {
        const std::size_t length = (std::size_t(std::uint8_t(png[at])) << 24) | (std::uint8_t(png[at + 1]) << 16) |
                                   (std::uint8_t(png[at + 2]) << 8) | std::uint8_t(png[at + 3]);
        chunks.push_back(png.substr(at, 12 + length));
        at += 12 + length;
    }
    return chunks;
}

std::string Le32(std::uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

} // namespace

std::string TextChunkPng(int chunks, int inflatedBytes)
{
    const std::string text(std::size_t(inflatedBytes), ' ');
    uLongf packedSize = compressBound(uLong(text.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), 9);
    packed.resize(packedSize);
    // The keyword is followed by a zero separator, compression method 0 and then the zlib stream.
    const std::string chunk = PngChunk("zTXt", std::string("Comment\0\0", 9) + packed);
    const std::vector<std::string> parts = PngChunks(BlackPng(60, 60));
    std::string png = PngSignature + parts[0];
    png.reserve(png.size() + chunk.size() * std::size_t(chunks) + 1024);
    for (int n = 0; n < chunks; ++n)
        png += chunk;
    for (std::size_t k = 1; k < parts.size(); ++k)
        png += parts[k];
    return png;
}

std::string ManyChunkPng(int width, int height, int chunks)
{
    const std::vector<std::string> parts = PngChunks(BlackPng(width, height));
    std::string png = PngSignature + parts[0];
    const std::string aside = PngChunk("prVt", "");
    for (int n = 0; n < chunks; ++n)
        png += aside;
    // Strips the IDAT's length and type in front and its CRC behind. Consecutive IDAT chunks join
    // into one stream, so one byte per chunk still decodes.
    const std::string data = parts[1].substr(8, parts[1].size() - 12);
    for (const char b : data)
        png += PngChunk("IDAT", std::string(1, b));
    return png + parts[2];
}

std::string IcoHolding(const std::string& picture, int side)
{
    // A little-endian header (reserved, type 1, one entry), then a 16-byte entry with side as
    // width and height, 1 plane and 32 bits. The picture starts at offset 22, right after these 6
    // + 16 bytes.
    return std::string{0, 0, 1, 0, 1, 0} + std::string{char(side), char(side), 0, 0, 1, 0, 32, 0} +
           Le32(std::uint32_t(picture.size())) + Le32(22) + picture;
}
