#pragma once

#include <string>

#include <QImage>
#include <QSize>

// Decodes picture bytes (PNG, JPEG, ...) into an ARGB image no larger than the
// limit, scaled down keeping its aspect. Pictures come from the network, so the
// size is read from the header first: a picture of more than about 4 megapixels is
// refused, unless it is asked for smaller and its reader decodes straight to the
// smaller size (a plain PNG up to 64 megapixels, a JPEG up to about 12). No picture
// takes more than a few tens of megabytes while it decodes. A null image when the bytes do not
// decode or are refused.
QImage DecodePicture(const std::string& bytes, const QSize& limit);
