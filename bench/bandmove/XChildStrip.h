#pragma once

#include <cstdint>

class QImage;

// A child X window of the band's own, on a connection of its own, that shows a strip picture
// and is moved by the X server (XMoveWindow): the server copies what stays in sight and asks
// for only the pixels that come into sight. Kept apart so that Xlib's macros stay out of Qt's.
class XChildStrip
{
  public:
    // The window inside `parent` (a 32-bit ARGB window), as wide and high as the picture, at x.
    bool Create(std::uintptr_t parent, const QImage* strip, int x);
    void Move(int x);
    // Paints what the server asked for; the descriptor to watch for its requests.
    void HandleEvents();
    int Descriptor() const;
    ~XChildStrip();

  private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
    void* m_gc = nullptr;
    const QImage* m_strip = nullptr;
};
