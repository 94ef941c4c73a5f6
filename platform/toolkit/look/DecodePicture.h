#pragma once

#include <string>

#include <QImage>
#include <QSize>

// Decodes picture bytes (PNG, JPEG, or an ICO of either) into an ARGB image no larger than the
// limit, scaled down keeping its aspect. Pictures come from the network, so they are judged
// from their bytes before any decoder sees them (PictureFile, DecodeCost): refused are files of
// other kinds, pictures of more than 16 megapixels, those whose decode would hold more than
// 16 MB (a picture the reader cannot decode straight to a smaller size, the coefficients of a
// progressive JPEG) and JPEGs whose scans walk more than 4 million blocks, a few tens of
// milliseconds; what the program never shows (text chunks, comments, profiles) never reaches
// the decoder. A null image when the bytes do not decode or are refused.
//
// A decode may take a fraction of a second: call it where nothing waits for it (a worker, a
// decode thread), except for the program's own pictures.
QImage DecodePicture(const std::string& bytes, const QSize& limit);
