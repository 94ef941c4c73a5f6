#pragma once

#include <string>

#include <QImage>
#include <QSize>

// Decodes picture bytes (PNG, JPEG, ...) into an ARGB image no larger than the
// limit, scaled down keeping its aspect. Pictures come from the network: one
// whose full size would need more than about 64 megapixels is refused unless its
// format can decode straight to the smaller size, so a huge picture never
// exhausts memory. A null image when the bytes do not decode.
QImage DecodePicture(const std::string& bytes, const QSize& limit);
