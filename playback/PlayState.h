#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "common/SharedValue.h"
#include "common/Threads.h"
#include "platform/audio/AudioLibrary.h"

// The play state shared by the player, the play sources, the song details, lyrics, bullet
// comments and downloads: integers are atomics, texts and arrays sit behind a small lock.
// HotRankMode and StationIdle live with the main window's state (shell/MainWindowState.h).

// 0 before the first song, 1 continuous play from a source, 2 one song opened by its id.
extern std::atomic<int> PlayMode;

// 0 no station yet, 1-10 the channel tile of that number, 11 the hot recommendation.
extern std::atomic<int> StationSlot;

// The station StationSlot chooses: 1-10 a channel tile, anything else the hot recommendation (11),
// so that the start, the tick, the next command and the song list always agree on it.
int ChosenStation();

// The list whose rows are the queue; all 0: the station or chart of the play list.
extern std::atomic<int> FromCollection;
extern std::atomic<int> FromLikesList;
extern std::atomic<int> FromUploaderList;

// 1-based position in the queue order (stations, charts) or row of the source list.
extern std::atomic<int> QueuePos;

// 1 when the play list may be played from.
extern std::atomic<int> ListReady;

// The station or chart reply (GBK JSON, songs at "result.data[i]") and its play order (the item
// indexes as decimal texts, 1-based in use): always replaced together, read as one snapshot.
// userIdMember names the item member that holds the uploader's id in this kind of reply.
struct StationPlaylist
{
    std::string listJson;
    std::vector<std::string> queueOrder;
    std::string userIdMember;
    // The last published reply, the one whose songs the song list shows: a station start
    // clears listJson for its loader, and a row chosen before the loader is done plays from this.
    std::string shownJson;
};
extern SharedValue<StationPlaylist> PlayList;

// The reply text of the play list.
std::string ListJson();

// The play order of the play list.
std::vector<std::string> QueueOrder();

// The number of entries in the play order.
int QueueOrderSize();

// Replaces the reply text alone, keeping the play order (a start clears it, a loader stores a reply).
void SetListJson(std::string listJson);

// Publishes a new reply, its play order and its uploader-id member ("user.id" for a channel,
// "user_id" for the hot recommendation and the charts) as one step.
void PublishPlaylist(std::string listJson, std::vector<std::string> queueOrder, std::string userIdMember = "user.id");

// Makes the reply the song list shows the play list again when a station start cleared it or a
// failed load replaced it (ListReady 1 again); false when there is nothing to go back to.
bool ReturnToShownPlaylist();

// The stream URL of the current song.
extern SharedValue<std::string> CurrentSourceUrl;

// The current song's title as the player bar shows it, taken when the song starts.
extern SharedValue<std::string> CurrentTitle;

// The music service's id of the current song.
extern SharedValue<std::string> CurrentSoundId;

// The stream of the current song; 0 after a failed open, the freed value after a song change.
extern std::atomic<AudioHandle> StreamHandle;

// The worker that runs PlayCurrentSong.
extern SharedValue<ThreadHandle> PlayerThread;

// Advanced at every song change and source change; work started for an older value ends
// without effect (retry chains of the play-next routines, song-details replies).
extern std::atomic<unsigned> PlayGeneration;

// Advances the play generation and gives the new value.
unsigned NewPlayGeneration();

// Whether the generation is still the current one.
bool IsCurrentGeneration(unsigned generation);
