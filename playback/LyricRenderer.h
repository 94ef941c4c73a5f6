#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <QImage>

#include "platform/system/WindowHandles.h"

// The ARGB value of a COLORREF colour (red in the low byte) with the given alpha.
std::uint32_t ColorWithAlpha(std::uint32_t colorref, int alpha);

// The surface width for a text of `bytes` GBK bytes at font size `size`: half an em per
// byte plus one em, cut to whole pixels.
int LyricLineWidth(std::size_t bytes, int size);

// Draws one lyric line onto a fresh transparent surface LyricLineWidth x (size + 5): the
// soft shadow 2 pixels down and right, then the dark outline, then the vertical gradient
// fill from the top to the bottom colour (COLORREF values). The font name is GBK; the
// CJK sans families stand in when it is missing, so the letters never vanish.
QImage RenderLyricLine(const std::string& text, int size, const std::string& fontName, std::uint32_t topColor,
                       std::uint32_t bottomColor);

// Shows the line's picture (LyricLinePicture: rendered once, then kept) in the lyrics window
// (any thread; calls are serialised and reach the window in call order): the window becomes
// width x (size + 5) with its position kept, everything but the letters and their shadow fully
// transparent.
void DrawLyricLine(WindowHandle window, int width, const std::string& text, int size, const std::string& fontName,
                   std::uint32_t topColor, std::uint32_t bottomColor);

// The same, when stillWanted() holds at the moment the call's turn comes (checked in the
// drawing order, so a draw that lost its reason never lands after a later one); centre
// then also puts the window in the middle of the primary screen. Whether it drew.
bool DrawLyricLineWhen(const std::function<bool()>& stillWanted, bool centre, WindowHandle window, int width,
                       const std::string& text, int size, const std::string& fontName, std::uint32_t topColor,
                       std::uint32_t bottomColor);
