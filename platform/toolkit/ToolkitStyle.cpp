#include "platform/toolkit/ToolkitStyle.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/toolkit/ToolkitTheme.h"

QString MenuStyleSheet()
{
    return QStringLiteral("QMenu{background:white;border:1px solid %1;border-radius:8px;padding:5px 0px;}"
                          "QMenu::item{padding:6px 22px 6px 18px;margin:0px 5px;border-radius:5px;color:%2;}"
                          "QMenu::item:selected{background:%3;color:white;}"
                          "QMenu::item:disabled{color:%4;}"
                          "QMenu::separator{height:1px;background:%1;margin:4px 10px;}")
        .arg(Theme::Border().name(), Theme::Text().name(), Theme::Accent().name(), Theme::Disabled().name());
}

QImage DecodePicture(const std::string& bytes, const QSize& limit)
{
    if (bytes.empty())
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && limit.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
        reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
