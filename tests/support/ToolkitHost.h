#pragma once

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QApplication>
#include <QWidget>
#include <string>

#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/host/ToolkitWindow.h"

// A shown host window for tests of controls.
struct ToolkitHost
{
    ToolkitHost(int width = 380, int height = 250)
    {
        handle = CreateHostWindow({.title = "test", .width = width, .height = height});
        window.BindWindow(handle, {.captionbtn = 0});
        window.Show();
    }
    WindowHandle handle = 0;
    ToolkitWindow window;
};

// PNG bytes of a picture filled with one colour.
inline std::string SolidPng(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Sends a mouse event to a widget as the window system would.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
