#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "shell/ProgramPictures.h"

// Whether the icon shows the program icon's picture, pixel for pixel at its own size.
inline bool IsProgramIcon(const QIcon& icon)
{
    const QImage program =
        QImage::fromData(QByteArray::fromStdString(ProgramIconPicture())).convertToFormat(QImage::Format_ARGB32);
    return !program.isNull() && !icon.isNull() &&
           icon.pixmap(program.size()).toImage().convertToFormat(QImage::Format_ARGB32) == program;
}
