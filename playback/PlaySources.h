#pragma once

// Turning a position of a play source into the current song. Each play-next routine shows the
// song in the player panel and the caption, sets CurrentSourceUrl and CurrentSoundId, starts the
// song details and runs PlayCurrentSong on the player thread. Callable on any thread.

// Starts the station of StationSlot (1-10 a channel tile, 11 the hot recommendation; anything
// else counts as 11): stops the song, loads the playlist, opens the first song a second later.
void StartStation();

// Opens entry QueuePos of the channel playlist (also used for the hot charts).
void PlayNextFromChannel();

// Opens entry QueuePos of the hot recommendation.
void PlayNextFromHotList();

// Opens row QueuePos of the collection list.
void PlayNextFromCollection();

// Opens row QueuePos of the likes list.
void PlayNextFromLikes();

// Opens row QueuePos of the song list (an uploader's sounds).
void PlayNextFromSongList();

// Starts LoadSongDetails for the current song on a worker that is not kept.
void StartSongDetailsThread();
