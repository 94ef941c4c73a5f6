#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QSize>

// A picture file from outside as its decoder will get it, read from the bytes alone before any
// decoder sees them. Only the kinds the service sends and the program carries are taken: PNG,
// JPEG, and ICO (the program's icon), which is judged by the picture it holds.
struct PictureFile
{
    // The decoder to use: "png", "jpeg" or "ico".
    QByteArray format;
    // What that decoder reads: the file less what the program never shows and a decoder would
    // still read and keep (text, profiles, thumbnails, chunks of kinds it does not know), so that
    // the picture's cost is that of its pixels alone. An ICO's first picture alone, a PNG one
    // in its own right.
    std::string bytes;
    // The size in pixels, as the file's own header gives it.
    QSize size;
};

// The file the bytes make, or none for bytes of another kind, bytes no decoder could read
// (a header missing or cut short, a PNG chunk a decoder must know and does not), or a PNG
// whose chunks are damaged.
std::optional<PictureFile> ReadPictureFile(std::string_view bytes);
