/*
 * Lists the tip's left edges, one per 5-pixel step, for sliding in and out.
 */
#include "playback/ToastSlide.h"

std::vector<int> ToastSlideInPositions(int screenWidth, int tipWidth)
{
    std::vector<int> positions;
    // With screen 1000 and tip 200 this gives 1000, 995 … 800; the 2-pixel slack still admits 800.
    for (int x = screenWidth; x >= screenWidth - tipWidth - 2; x -= 5)
        positions.push_back(x);
    return positions;
}

std::vector<int> ToastSlideOutPositions(int screenWidth, int tipWidth)
{
    std::vector<int> positions;
    for (int x = screenWidth - tipWidth - 20; x <= screenWidth; x += 5)
        positions.push_back(x);
    return positions;
}
