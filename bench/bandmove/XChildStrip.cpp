/*
 * Shows a strip picture in a 32-bit TrueColor child X window inside a given parent, on an Xlib
 * connection separate from Qt's, moves it with XMoveWindow, and paints only the rectangles the
 * server reports in Expose events, straight from the picture's memory. Create must succeed before
 * Move or HandleEvents, which use the stored connection without checking it. Descriptor gives -1
 * until a connection is open. The destructor releases the GC, the window and the connection only
 * when a connection was opened.
 */
#include "XChildStrip.h"

#include <algorithm>

#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool XChildStrip::Create(std::uintptr_t parent, const QImage* strip, int x)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    m_display = display;
    m_strip = strip;
    XVisualInfo wanted{};
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int count = 0;
    // Both depth 32 and TrueColor must match, and the first match is taken.
    XVisualInfo* found = XGetVisualInfo(display, VisualDepthMask | VisualClassMask, &wanted, &count);
    if (!found || count == 0)
        return false;
    Visual* visual = found[0].visual;
    XFree(found);
    XSetWindowAttributes attributes{};
    // A window whose visual differs from its parent's needs its own colormap and an explicit
    // border pixel, or XCreateWindow fails with BadMatch.
    attributes.colormap = XCreateColormap(display, static_cast<Window>(parent), visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixmap = None; // exposed parts are left as they are until painted
    attributes.bit_gravity = NorthWestGravity;
    // Expose is the only event selected, so it is the only one HandleEvents acts on.
    attributes.event_mask = ExposureMask;
    m_window = XCreateWindow(display, static_cast<Window>(parent), x, 0, static_cast<unsigned>(strip->width()),
                             static_cast<unsigned>(strip->height()), 0, 32, InputOutput, visual,
                             CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
    m_gc = XCreateGC(display, m_window, 0, nullptr);
    XMapWindow(display, m_window);
    // Nothing else reads this connection, so the requests are sent now rather than waiting in
    // Xlib's buffer.
    XFlush(display);
    return true;
}

void XChildStrip::Move(int x)
{
    auto* display = static_cast<Display*>(m_display);
    XMoveWindow(display, m_window, x, 0);
    XFlush(display);
}

int XChildStrip::Descriptor() const
{
    return m_display ? ConnectionNumber(static_cast<Display*>(m_display)) : -1;
}

void XChildStrip::HandleEvents()
{
    auto* display = static_cast<Display*>(m_display);
    // Drains every queued event. It is called from the socket notifier and after each Move, so
    // exposures are painted in the same step.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != Expose)
            continue;
        const XExposeEvent& e = event.xexpose;
        // Clips the exposed rectangle to the picture. For example, with a 5000-pixel-wide strip,
        // an exposure at x 4990 and width 20 gives width 10.
        const int width = std::min(e.width, m_strip->width() - e.x);
        const int height = std::min(e.height, m_strip->height() - e.y);
        if (width <= 0 || height <= 0)
            continue;
        // The strip's rows as they are in memory: premultiplied BGRA, what a 32-bit visual takes.
        XImage image{};
        image.width = m_strip->width();
        image.height = m_strip->height();
        image.format = ZPixmap;
        // The XImage wraps the QImage's rows without copying, so the picture must outlive every
        // call.
        image.data = const_cast<char*>(reinterpret_cast<const char*>(m_strip->constBits()));
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = 32;
        image.bytes_per_line = static_cast<int>(m_strip->bytesPerLine());
        image.bits_per_pixel = 32;
        image.red_mask = 0xFF0000;
        image.green_mask = 0xFF00;
        image.blue_mask = 0xFF;
        XInitImage(&image);
        // Source and destination coordinates are the same because the window is exactly the
        // picture's size, with the picture at its origin.
        XPutImage(display, m_window, static_cast<GC>(m_gc), &image, e.x, e.y, e.x, e.y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    }
    XFlush(display);
}

XChildStrip::~XChildStrip()
{
    if (auto* display = static_cast<Display*>(m_display)) {
        XFreeGC(display, static_cast<GC>(m_gc));
        XDestroyWindow(display, m_window);
        XCloseDisplay(display);
    }
}
