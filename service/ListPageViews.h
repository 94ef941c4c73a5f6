#pragma once

// The list page's tab switches and the main window's page switches (UI thread).

// "我的收藏": shows the collection.
void ShowCollectionView();

// "歌曲列表": shows the song list.
void ShowSongListView();

// "我喜欢的": the search row and the likes while logged in, the login box otherwise.
void ShowLikesView();

// A click on the player panel's cover: the song information page in and out.
void ToggleDetailsPage();

// The toolbar's list button: the list page in and out.
void ToggleListPage();
