#pragma once

#include <string>
#include <utility>
#include <vector>

// The pictures the program carries, as file bytes.

// The program icon's name in the desktop's icon theme.
inline constexpr const char* ProgramIconName = "lumo";
// The program icon drawn at each size the desktop's icon theme takes: (size, PNG bytes).
std::vector<std::pair<int, std::string>> ProgramIconSizes();
// The program icon as an ICO file (one 128 x 128 32-bit entry).
std::string ProgramIconIco();
// The program icon as a picture for the round picture controls.
std::string ProgramIconPicture();
// The channel paging pictures.
std::string PreviousPagePicture();
std::string NextPagePicture();
// The progress slider's track and thumb pictures.
std::string SliderBackgroundPicture();
std::string SliderThumbPicture(int state); // 1 normal, 2 hover, 3 pressed
