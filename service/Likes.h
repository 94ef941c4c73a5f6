#pragma once

#include <atomic>
#include <vector>

#include "service/SongRow.h"

// The number of the next likes page to fetch: 0 at start, 1 after ReloadLikes, one higher after
// every page that held songs.
extern std::atomic<int> LikesPage;

// Fills LikesList again from the first page of the listener's likes: empties the list (also when
// logged out) and starts the chain of page fetches on a worker. A chain still running from an
// earlier reload ends, its late pages dropped. Any thread; returns at once.
void ReloadLikes();

// Ends the chain of page fetches that is running, if any: its later pages are dropped. For a
// search that is about to put its results into LikesList (any thread).
void EndLikesChain();

// One page of the chain that the reload numbered `chain`: fetches page LikesPage, appends its
// songs and, when it held any, starts the next page on a new worker. Ends without effect once a
// newer reload has begun or when logged out (worker).
void FetchLikesPage(unsigned chain);

// The likes list's rows as they are now, never half a page (any thread).
std::vector<SongRow> LikesRowsNow();

// The likes menu's "删除" (on a worker): takes back the like of the selected song; on success
// the collection rows of that song lose their liked mark and the likes are reloaded.
void UnlikeSelected();
