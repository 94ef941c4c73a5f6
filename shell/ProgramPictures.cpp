/*
 * Loads the program's built-in pictures from its resources, by path. Each call reads the bytes
 * again, and the caller keeps them.
 */
#include "shell/ProgramPictures.h"

#include "common/ResourceBytes.h"

std::string ProgramIconIco()
{
    return ResourceBytes("icons/lumo.ico");
}

std::vector<std::pair<int, std::string>> ProgramIconSizes()
{
    std::vector<std::pair<int, std::string>> pictures;
    // The files are named by size, so 16 loads "icons/lumo-16.png". There are seven entries, from
    // 16 to 256.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        pictures.emplace_back(size, ResourceBytes("icons/lumo-" + std::to_string(size) + ".png"));
    return pictures;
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
    // Any state other than 2 or 3, including 1 and unknown values, gets the normal thumb.
    default: return ResourceBytes("slider/thumb_normal.png");
    }
}
