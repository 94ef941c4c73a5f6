/*
 * Splits a JPEG into its marker segments without decoding it. WalkJpegSegments steps from marker
 * to marker by each segment's big-endian length, and after a scan header it calls SkipEntropyData
 * so that the scan's view also covers the compressed data up to the next real marker.
 */
#include "platform/toolkit/look/JpegSegments.h"

#include <algorithm>

#include "platform/toolkit/look/FileBytes.h"

namespace {

// The entropy-coded data after a scan header ends at the next marker: 0xFF followed by anything
// but a stuffed 0x00 or a restart marker.
std::size_t SkipEntropyData(std::string_view bytes, std::size_t at)
{
    while (at + 1 < bytes.size()) {
        const std::size_t ff = bytes.find('\xFF', at);
        if (ff == std::string_view::npos || ff + 1 >= bytes.size())
            return bytes.size();
        const auto next = static_cast<unsigned char>(bytes[ff + 1]);
        // A second 0xFF is a fill byte, so the search resumes on it: in FF FF D9 the data ends at
        // the second 0xFF, where the end marker starts.
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF)
            return ff;
        at = ff + 1;
    }
    return bytes.size();
}

} // namespace

bool IsJpegFrameMarker(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

void WalkJpegSegments(std::string_view bytes, const std::function<bool(const JpegSegment&)>& visit)
{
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
            return;
        // Markers that stand alone, without a length: TEM and restarts.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            return;
        const std::size_t length = std::size_t(Be16(bytes, at + 2));
        if (length < 2)
            return;
        JpegSegment segment;
        segment.marker = marker;
        // at + 4 is within the bytes here, so the subtraction cannot wrap.
        segment.complete = length - 2 <= bytes.size() - (at + 4);
        segment.body = bytes.substr(at + 4, std::min(length - 2, bytes.size() - (at + 4)));
        const std::size_t start = at;
        // The length counts its own two bytes but not the marker's: a length of 16 at offset 20
        // puts the next marker at 38.
        at = std::min(bytes.size(), at + 2 + length);
        if (marker == 0xDA)
            at = SkipEntropyData(bytes, at);
        segment.whole = bytes.substr(start, at - start);
        if (!visit(segment))
            return;
    }
}
