#pragma once

#include <QColor>

// The toolkit's light theme: one place for the colours every control draws with.
namespace Theme {
inline QColor Accent()
{
    return QColor(0x2F, 0x8C, 0xFF);
}
inline QColor AccentHover()
{
    return QColor(0x52, 0xA0, 0xFF);
}
inline QColor AccentPressed()
{
    return QColor(0x1D, 0x6F, 0xDB);
}
inline QColor Text()
{
    return QColor(0x1F, 0x23, 0x29);
}
inline QColor TextMuted()
{
    return QColor(0x6B, 0x72, 0x80);
}
inline QColor Surface()
{
    return QColor(0xFF, 0xFF, 0xFF);
}
inline QColor SurfaceHover()
{
    return QColor(0xF1, 0xF5, 0xFB);
}
inline QColor WindowBackground()
{
    return QColor(0xF4, 0xF6, 0xFA);
}
inline QColor Border()
{
    return QColor(0xD5, 0xDB, 0xE5);
}
// Tracks and marks of a disabled control.
inline QColor Disabled()
{
    return QColor(0xC9, 0xCF, 0xD8);
}
// A disabled button's face and its caption: still readable (over 4:1), plainly not clickable.
inline QColor DisabledFace()
{
    return QColor(0xE4, 0xE8, 0xEE);
}
inline QColor DisabledText()
{
    return QColor(0x5F, 0x66, 0x73);
}
inline QColor Selection()
{
    return QColor(0x2F, 0x8C, 0xFF, 0x38);
}
} // namespace Theme

// An ARGB value as a QColor.
inline QColor ArgbColor(unsigned argb)
{
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}
