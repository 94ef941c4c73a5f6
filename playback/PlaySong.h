#pragma once

#include <string>

// What a play-next routine shows and plays for the song it opens.
struct SongToOpen
{
    std::string title;
    std::string caption;
    std::string uploader;
    std::string sourceUrl;
    std::string soundId;
    const std::string* cover = nullptr; // the cover picture's bytes; none keeps the picture
};

// Opens the song while the generation is still current: a new generation, the player panel,
// caption and tooltips, CurrentSourceUrl and CurrentSoundId, the song details and
// PlayCurrentSong on the player thread. False (nothing done) for an old generation.
bool OpenSongIf(unsigned generation, const SongToOpen& song);
