#pragma once

#include <vector>

// The successive left edges of the now-playing tip sliding in from the right edge of a
// screen screenWidth wide, for a tip tipWidth wide: 5 pixels a step, ending with the
// tip's right edge on the screen's edge.
std::vector<int> ToastSlideInPositions(int screenWidth, int tipWidth);

// The left edges of the slide back out: from 20 pixels left of the rest position to the
// screen's edge, 5 pixels a step.
std::vector<int> ToastSlideOutPositions(int screenWidth, int tipWidth);
