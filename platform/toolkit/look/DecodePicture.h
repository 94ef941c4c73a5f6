#pragma once

#include <string>

#include <QImage>
#include <QSize>

// Decodes picture bytes (PNG, JPEG, ...) into an ARGB image no larger than the
// limit, scaled down keeping its aspect. Pictures come from the network, so they are
// judged before anything is decoded (DecodeCost): refused are pictures of more than
// 16 megapixels, those whose decode would hold more than 16 MB (a picture the reader
// cannot decode straight to a smaller size, the coefficients of a progressive JPEG)
// and JPEGs whose scans walk more than 4 million blocks, a few tens of milliseconds.
// A null image when the bytes do not decode or are refused.
QImage DecodePicture(const std::string& bytes, const QSize& limit);

// Whether the bytes decode in about a millisecond: a picture of at most 256 x 256 pixels in
// a file of at most 256 KiB (the program's own icon and buttons, an avatar), judged as
// DecodePicture judges. Anything else is for a thread that may wait.
bool DecodesInPassing(const std::string& bytes);
