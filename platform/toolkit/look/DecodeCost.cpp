#include "platform/toolkit/look/DecodeCost.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/toolkit/look/FileBytes.h"
#include "platform/toolkit/look/JpegSegments.h"

namespace {

struct JpegLayout
{
    std::map<int, qint64> componentBlocks; // by component id
    qint64 blocks = 0;                     // of every component
    qint64 blockPasses = 0;
    int scans = 0;
    bool progressive = false;
};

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

// Walks the markers of a JPEG (one pass over the bytes, nothing decoded).
JpegLayout ReadJpegLayout(std::string_view bytes)
{
    JpegLayout layout;
    WalkJpegSegments(bytes, [&](const JpegSegment& segment) {
        if (IsJpegFrameMarker(segment.marker))
            ReadFrame(segment.body, segment.marker, layout);
        else if (segment.marker == 0xDA)
            ReadScan(segment.body, layout);
        return true;
    });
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
