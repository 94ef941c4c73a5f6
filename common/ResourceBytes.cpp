/*
 * Reads a built-in Qt resource by its path under ":/", giving empty bytes when it cannot be
 * opened.
 */
#include "common/ResourceBytes.h"

#include <QFile>
#include <QString>

#include "platform/toolkit/look/OwnPictures.h"

std::string ResourceBytes(std::string_view path)
{
    QFile file(QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::string read(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Passes the bytes read to NoteOwnPicture before returning them.
    NoteOwnPicture(read);
    return read;
}
