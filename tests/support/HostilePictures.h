#pragma once

#include <string>

// Picture files that are small on the wire and costly to decode, written byte by byte so that
// no test builds the huge image they stand for. Each is a valid file.

// A grey progressive JPEG of the size whose one full-band AC scan is repeated `scans` times
// after its DC scan: each repeat is a few bytes (runs of empty blocks), but a decoder walks
// every block of the picture once per scan.
std::string ManyScanJpeg(int width, int height, int scans);

// A progressive CMYK JPEG of the size (an Adobe marker, one DC scan of the four components):
// a decoder keeps the coefficients of all four components at full size.
std::string ProgressiveCmykJpeg(int width, int height);

// A black PNG of the size, compressed as it arrives row by row: 8-bit RGB or 16-bit RGBA.
std::string BlackPng(int width, int height, int bitDepth = 8);

// The costly pictures a service has been seen to send for a tile, a cover or an avatar, by name.
struct HostilePicture
{
    const char* name;
    std::string (*bytes)();
};
inline constexpr HostilePicture HostilePictures[] = {
    {"progressive JPEG 4096 x 3072, one scan 20,000 times", [] { return ManyScanJpeg(4096, 3072, 20000); }},
    {"PNG 8192 x 8192", [] { return BlackPng(8192, 8192); }},
    {"progressive CMYK JPEG 4096 x 3072", [] { return ProgressiveCmykJpeg(4096, 3072); }},
    {"16-bit PNG 2048 x 2048", [] { return BlackPng(2048, 2048, 16); }},
};
