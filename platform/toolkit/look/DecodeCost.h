#pragma once

#include <string_view>

#include <QByteArray>
#include <QSize>

// What decoding a picture file takes, judged from its bytes before anything is decoded: the
// header of a PNG, the frame and the scan markers of a JPEG.
struct DecodeCost
{
    // Memory the reader holds while it decodes: the whole picture when it cannot decode straight
    // to a smaller size, a JPEG's coefficients when it keeps them all (a progressive or
    // multi-scan JPEG keeps them for the whole picture, whatever size it is asked for).
    qint64 heldBytes = 0;
    // Work of a JPEG decode: the 8 x 8 blocks it walks, summed over its scans. A progressive
    // scan of a few bytes can cover every block of the picture, so this, not the file's
    // length, says how long it takes.
    qint64 blockPasses = 0;
};

// The cost of decoding the bytes, of the reader's format and size, asked for whole or for a
// smaller size (`scaled`).
DecodeCost EstimateDecodeCost(std::string_view bytes, const QByteArray& format, QSize size, bool scaled);
