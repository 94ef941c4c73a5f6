#pragma once

#include <string>

// The number of built-in background pictures (0 to 4).
constexpr int BuiltInBackgroundCount = 5;

// The JPEG bytes of built-in background picture index; "" when index is outside 0 to 4.
std::string BuiltInBackground(int index);

// Reads "背景" into BackgroundIndex and puts its picture (or none) into BackgroundImage.
void LoadBackgroundSetting();
