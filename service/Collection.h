#pragma once

// The ways a song gets into the local collection and out of it. Each change is saved to the
// collection file.

// The song list menu's "收藏": collects the selected song (UI thread).
void AddSongToCollection();

// The likes list menu's "收藏": collects the selected like or search result (UI thread).
void AddLikeToCollection();

// The player's "收藏" (on a worker): shows "成功" for a second, then collects the song playing
// with the title and status texts the player shows.
void CollectCurrentSong();

// The collection menu's "删除": deletes the selected row (UI thread), then on a worker saves and
// numbers the rows 1 to n without liked marks, as a load of the saved file would.
void DeleteFromCollection();
