#pragma once

#include <string>

#include <QString>

// The style sheet of the toolkit's menus.
QString MenuStyleSheet();

// Decodes picture bytes into an image no larger than the given size (scaled
// down keeping its aspect while decoding), so a huge picture never needs its
// full size in memory. A null image when the bytes do not decode.
class QImage;
class QSize;
QImage DecodePicture(const std::string& bytes, const QSize& limit);
