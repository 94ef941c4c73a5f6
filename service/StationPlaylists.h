#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/SongRow.h"

// The playlist loaders of a station start. Each runs on a worker, stores the reply as the play
// list with its shuffled play order, fills the song list in play order and makes the station the
// play source; a reply without songs only leaves the list not ready.

// Worker body for channel tiles 1 to 10: the free-listening playlist of the tile's channel.
void LoadChannelPlaylist();

// The same loaders for the station start of that play generation: a reply that arrives after
// a newer song or source was chosen changes nothing.
void LoadChannelPlaylistOf(unsigned generation);
void LoadHotPlaylistOf(unsigned generation);

// Makes the loaded play list (a station's or a chart's) the play source: continuous play, none of
// the lists' flags, the download enabled, the uploader view closed and its item back to "查看".
void MakeStationTheSource();

// The song-list rows of a reply in play order: row k is item queueOrder[k] (k from 1), its
// integer the item's uploader id at userIdMember ("user.id" or "user_id").
std::vector<SongRow> StationSongRows(const std::string& listJson, const std::vector<std::string>& queueOrder,
                                     const std::string& userIdMember);
