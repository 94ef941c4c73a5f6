#pragma once

#include <functional>
#include <string_view>

// One marker segment of a JPEG file.
struct JpegSegment
{
    unsigned char marker = 0;
    // The bytes after the segment's length, cut short where the file ends first.
    std::string_view body;
    // The segment as it lies in the file, from its 0xFF on; for a scan (SOS), on through the
    // entropy-coded data that follows its header.
    std::string_view whole;
    // Whether the body is as long as the segment's length says.
    bool complete = false;
};

// Walks the marker segments of a JPEG after its start marker, once over the bytes and decoding
// nothing: what lies between segments and is no marker is skipped, as a decoder skips it. The
// walk ends at the end marker (EOI), at the end of the bytes, on a length no segment can have,
// or when `visit` returns false.
void WalkJpegSegments(std::string_view bytes, const std::function<bool(const JpegSegment&)>& visit);

// Whether the marker starts a frame (SOF0 to SOF15, less DHT, JPG and DAC).
bool IsJpegFrameMarker(unsigned char marker);
