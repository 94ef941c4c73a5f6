#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>

// The pictures of the desktop lyric lines, each rendered once (outline, gradient and shadow are
// the costly part of a line) and shown again from here: a chorus, a seek back, the next line
// rendered ahead while the current one shows.

// What a line's picture is made of: RenderLyricLine's arguments.
struct LyricLineLook
{
    std::string text; // GBK
    int size = 0;
    std::string fontName; // GBK
    std::uint32_t topColor = 0;
    std::uint32_t bottomColor = 0;
    auto operator<=>(const LyricLineLook&) const = default;
};

// The line's picture: the one kept, or one being rendered ahead (waited for), else rendered here
// and kept. Any thread.
QImage LyricLinePicture(const LyricLineLook& look);

// Renders the line's picture on the renderer's own thread, whose fonts stay loaded between lines,
// and keeps it; returns at once. A picture kept already is not rendered again.
void RenderLyricLineAhead(const LyricLineLook& look);

// The bytes of the pictures kept now. The most recently used are kept up to a megabyte, so that
// lyrics of any length never make the program grow.
std::size_t KeptLyricPictureBytes();
