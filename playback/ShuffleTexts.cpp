/*
 * Fills each slot from a random index of a shrinking copy, so each text appears exactly once; an
 * empty list comes back untouched with 0.
 */
#include "playback/ShuffleTexts.h"

#include <chrono>
#include <random>

int ShuffleTexts(std::vector<std::string>& texts)
{
    std::mt19937 clockSeeded(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::mt19937 generator(std::uniform_int_distribution<unsigned>(1, 10)(clockSeeded));
    std::vector<std::string> copy = texts;
    const int n = static_cast<int>(texts.size());
    for (int i = 0; i < n; ++i) {
        const int k = std::uniform_int_distribution<int>(0, static_cast<int>(copy.size()) - 1)(generator);
        texts[i] = std::move(copy[k]);
        // Erasing keeps later draws over the unused texts only.
        copy.erase(copy.begin() + k);
    }
    return n;
}
