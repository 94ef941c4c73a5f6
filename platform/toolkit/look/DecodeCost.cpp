#include "platform/toolkit/look/DecodeCost.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

int Be16(std::string_view bytes, std::size_t at)
{
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

struct JpegLayout
{
    std::map<int, qint64> componentBlocks; // by component id
    qint64 blocks = 0;                     // of every component
    qint64 blockPasses = 0;
    int scans = 0;
    bool progressive = false;
};

bool IsFrameMarker(unsigned char m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

void ReadFrame(std::string_view segment, unsigned char marker, JpegLayout& layout)
{
    if (segment.size() < 6)
        return;
    const int height = Be16(segment, 1);
    const int width = Be16(segment, 3);
    const int count = static_cast<unsigned char>(segment[5]);
    if (segment.size() < 6 + 3 * std::size_t(count))
        return;
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < count; ++c) {
        const int factors = static_cast<unsigned char>(segment[6 + 3 * c + 1]);
        hMax = std::max(hMax, factors >> 4);
        vMax = std::max(vMax, factors & 15);
    }
    layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    for (int c = 0; c < count; ++c) {
        const int id = static_cast<unsigned char>(segment[6 + 3 * c]);
        const int factors = static_cast<unsigned char>(segment[6 + 3 * c + 1]);
        const qint64 across = (qint64(width) * std::max(1, factors >> 4) / hMax + 7) / 8;
        const qint64 down = (qint64(height) * std::max(1, factors & 15) / vMax + 7) / 8;
        layout.componentBlocks[id] = across * down;
        layout.blocks += across * down;
    }
}

void ReadScan(std::string_view segment, JpegLayout& layout)
{
    ++layout.scans;
    const int count = segment.empty() ? 0 : static_cast<unsigned char>(segment[0]);
    for (int c = 0; c < count && 1 + 2 * std::size_t(c) < segment.size(); ++c) {
        const auto found = layout.componentBlocks.find(static_cast<unsigned char>(segment[1 + 2 * c]));
        if (found != layout.componentBlocks.end())
            layout.blockPasses += found->second;
    }
}

// The entropy-coded data after a scan header ends at the next marker: 0xFF followed by anything
// but a stuffed 0x00 or a restart marker.
std::size_t SkipEntropyData(std::string_view bytes, std::size_t at)
{
    while (at + 1 < bytes.size()) {
        const std::size_t ff = bytes.find('\xFF', at);
        if (ff == std::string_view::npos || ff + 1 >= bytes.size())
            return bytes.size();
        const auto next = static_cast<unsigned char>(bytes[ff + 1]);
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF)
            return ff;
        at = ff + 1;
    }
    return bytes.size();
}

// Walks the markers of a JPEG (one pass over the bytes, nothing decoded).
JpegLayout ReadJpegLayout(std::string_view bytes)
{
    JpegLayout layout;
    std::size_t at = 2; // after SOI
    while (at + 1 < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) {
            ++at;
            continue;
        }
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            break;
        const std::size_t length = std::size_t(Be16(bytes, at + 2));
        if (length < 2)
            break;
        const std::string_view segment = bytes.substr(at + 4, std::min(length - 2, bytes.size() - (at + 4)));
        at += 2 + length;
        if (IsFrameMarker(marker))
            ReadFrame(segment, marker, layout);
        else if (marker == 0xDA) {
            ReadScan(segment, layout);
            at = SkipEntropyData(bytes, at);
        }
    }
    // The last pass turns the coefficients into pixels, once over every block.
    layout.blockPasses += layout.blocks;
    return layout;
}

// A PNG's header chunk comes first: bit depth, colour type and interlace method.
struct PngHeader
{
    int bitDepth = 8;
    bool interlaced = false;
};

PngHeader ReadPngHeader(std::string_view bytes)
{
    constexpr std::size_t DepthAt = 8 + 8 + 8;
    constexpr std::size_t InterlaceAt = DepthAt + 4;
    PngHeader header;
    if (bytes.size() > InterlaceAt) {
        header.bitDepth = static_cast<unsigned char>(bytes[DepthAt]);
        header.interlaced = bytes[InterlaceAt] != 0;
    }
    return header;
}

} // namespace

DecodeCost EstimateDecodeCost(std::string_view bytes, const QByteArray& format, QSize size, bool scaled)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    DecodeCost cost;
    // Decoded whole, a picture is 32 bits a pixel; a 16-bit PNG is read at 64.
    cost.heldBytes = pixels * 4;
    if (format == "png") {
        const PngHeader header = ReadPngHeader(bytes);
        const bool deep = header.bitDepth > 8;
        if (scaled && !header.interlaced && !deep)
            cost.heldBytes = qint64(size.width()) * 4; // a row at a time
        else if (deep)
            cost.heldBytes = pixels * 8;
    } else if (format == "jpeg" || format == "jpg") {
        const JpegLayout layout = ReadJpegLayout(bytes);
        cost.blockPasses = layout.blockPasses;
        if (scaled)
            cost.heldBytes = qint64(size.width()) * 16 * 4; // a band of MCU rows at a time
        // 64 coefficients of 2 bytes a block.
        if (layout.progressive || layout.scans > 1)
            cost.heldBytes += layout.blocks * 128;
    }
    return cost;
}
