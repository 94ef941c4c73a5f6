#pragma once

#include <string>

// The pictures the program carries, as file bytes.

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
