/*
 * Turns the stored background number into the shared index and its built-in JPEG bytes; a number
 * outside the built-in range leaves no picture.
 */
#include "shell/Backgrounds.h"

#include <string>

#include "common/ResourceBytes.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

std::string BuiltInBackground(int index)
{
    if (index < 0 || index >= BuiltInBackgroundCount)
        return {};
    return ResourceBytes("backgrounds/" + std::to_string(index) + ".jpg");
}

void LoadBackgroundSetting()
{
    const int index = ReadSettingInt("背景", "0");
    BackgroundIndex = index;
    BackgroundImage.Set(BuiltInBackground(index));
}
