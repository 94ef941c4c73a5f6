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

// A black 60 x 60 PNG with `chunks` compressed text chunks (zTXt) before its image data, each of
// a few kilobytes that inflate to `inflatedBytes` of text.
std::string TextChunkPng(int chunks, int inflatedBytes);

// A PNG of the size cut into `chunks` ancillary chunks of a private kind before its image data,
// and that data cut into chunks of a byte: a valid file of a great many chunks.
std::string ManyChunkPng(int width, int height, int chunks);

// An ICO whose one directory entry says `side` x `side` and holds the picture's bytes.
std::string IcoHolding(const std::string& picture, int side);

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

// Pictures whose headers look small or cheap and whose files hold the cost elsewhere: in text
// chunks that a decoder inflates and keeps, in the picture an ICO holds, in the number of chunks.
// Each is small enough to be made in a test: decoded as they stand, the first would take some
// 240 MB, the second half a gigabyte, the ICO 125 MB.
inline constexpr HostilePicture TextHeavyPictures[] = {
    {"60 x 60 PNG, 30 text chunks of 7.9 MB", [] { return TextChunkPng(30, 7900000); }},
    {"60 x 60 PNG, 500 text chunks of 1 MB", [] { return TextChunkPng(500, 1000000); }},
    {"ICO said 16 x 16, holding a 5600 x 5600 PNG", [] { return IcoHolding(BlackPng(5600, 5600), 16); }},
    {"60 x 60 PNG in 100,000 chunks", [] { return ManyChunkPng(60, 60, 100000); }},
};
