#pragma once

// Playing a double-clicked row (UI thread). While one start runs (ListPlayBusy), a second
// double-click on any of the three lists is ignored.

// The collection's row; also the collection menu's "播放".
void PlayFromCollection();

// The song list's row: the station, the hot recommendation or the uploader's songs.
void PlayFromSongList();

// The likes list's row.
void PlayFromLikesList();
