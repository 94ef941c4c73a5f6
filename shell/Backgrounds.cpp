#include "shell/Backgrounds.h"

#include <QFile>
#include <QString>

#include "shell/AppGlobals.h"
#include "shell/Settings.h"

std::string BuiltInBackground(int index)
{
    if (index < 0 || index >= BuiltInBackgroundCount)
        return {};
    QFile file(QStringLiteral(":/backgrounds/%1.jpg").arg(index));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void LoadBackgroundSetting()
{
    const int index = ReadSettingInt("背景", "0");
    BackgroundIndex = index;
    BackgroundImage.Set(BuiltInBackground(index));
}
