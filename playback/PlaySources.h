#pragma once

#include <functional>

// Turning a position of a play source into the current song. Each play-next routine shows the
// song in the player panel and the caption, sets CurrentSourceUrl and CurrentSoundId, starts the
// song details and runs PlayCurrentSong on the player thread. Callable on any thread: on a worker
// each routine returns once it is done; on the UI thread its waits are posted steps (a box or
// window opened meanwhile runs its own loop and must not hold them back), and the routine returns
// at once; the ...Then forms call `done` after the last step.

// Starts the station of StationSlot (1-10 a channel tile, 11 the hot recommendation; anything
// else counts as 11): stops the song, loads the playlist, opens the first song a second later.
void StartStation();
void StartStationThen(std::function<void()> done);

// Opens entry QueuePos of the channel playlist (also used for the hot charts).
void PlayNextFromChannel();
void PlayNextFromChannelThen(std::function<void()> done);

// Opens entry QueuePos of the hot recommendation.
void PlayNextFromHotList();
void PlayNextFromHotListThen(std::function<void()> done);

// Opens row QueuePos of the collection list.
void PlayNextFromCollection();

// Opens row QueuePos of the likes list.
void PlayNextFromLikes();

// Opens row QueuePos of the song list (an uploader's sounds).
void PlayNextFromSongList();

// Starts LoadSongDetails for the current song on a worker that is not kept.
void StartSongDetailsThread();
