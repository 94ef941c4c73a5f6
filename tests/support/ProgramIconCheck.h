#pragma once

#include <cstdlib>

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "shell/ProgramPictures.h"

// How far a channel may stray from the picture: a QIcon made from a QPixmap goes through the
// premultiplied form and back, and how that rounds differs between machines (by one step in a
// few pixels). A wrong picture differs by far more.
inline constexpr int IconChannelSteps = 2;

// Whether two pictures show the same: the same size, and every channel of every pixel within
// IconChannelSteps. Compared premultiplied, so that the colour of a pixel that is all but
// transparent, which the round trip cannot keep and no one sees, does not count.
inline bool LooksTheSame(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            for (const int shift : {0, 8, 16, 24}) {
                const int one = static_cast<int>(p[column] >> shift & 0xFF);
                const int other = static_cast<int>(q[column] >> shift & 0xFF);
                if (std::abs(one - other) > IconChannelSteps)
                    return false;
            }
        }
    }
    return true;
}

// The program icon's picture as the resource holds it.
inline QImage ProgramIconImage()
{
    return QImage::fromData(QByteArray::fromStdString(ProgramIconPicture()));
}

// Whether the icon shows the program icon's picture at its own size.
inline bool IsProgramIcon(const QIcon& icon)
{
    const QImage program = ProgramIconImage();
    return !program.isNull() && !icon.isNull() && LooksTheSame(icon.pixmap(program.size()).toImage(), program);
}
