#pragma once

#include <string>
#include <vector>

// Shuffles the texts in place by drawing without replacement from a generator reseeded with one
// of ten numbers, so a list of a given length comes out in one of at most ten orders. Gives the count.
int ShuffleTexts(std::vector<std::string>& texts);
