#pragma once

// Builds the list page inside page 5 of the main window: background, tabs, search row, login
// box, the three lists and their menus; then starts loading the collection and the automatic
// login. Called once by BuildMainWindow (UI thread).
void BuildListPage();

// The song list menu's "刷新": starts the current station again, which refills the song list (and
// so closes an uploader view). UI thread.
void RefreshSongList();
