#include "shell/ProgramPictures.h"

#include <QFile>

std::string ResourceBytes(std::string_view path)
{
    QFile file(QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string ProgramIconIco()
{
    return ResourceBytes("icons/lumo.ico");
}

std::string ProgramIconPicture()
{
    return ResourceBytes("icons/lumo.png");
}

std::string PreviousPagePicture()
{
    return ResourceBytes("pages/previous.png");
}

std::string NextPagePicture()
{
    return ResourceBytes("pages/next.png");
}

std::string SliderBackgroundPicture()
{
    return ResourceBytes("slider/background.png");
}

std::string SliderThumbPicture(int state)
{
    switch (state) {
    case 2: return ResourceBytes("slider/thumb_hover.png");
    case 3: return ResourceBytes("slider/thumb_pressed.png");
    default: return ResourceBytes("slider/thumb_normal.png");
    }
}
