#include "shell/ProgramPictures.h"

#include "common/ResourceBytes.h"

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
