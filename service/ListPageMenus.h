#pragma once

// The right-button menus of the three lists (UI thread). Each sets its items' states, pops the
// menu up at the cursor and returns the toolkit's result of that, 0 when no menu is shown.

// The collection's menu; no menu without a selected row.
int ShowCollectionMenu();

// The song list's menu, also without a selected row (its row items then disabled).
int ShowSongListMenu();

// The likes list's menu, also without a selected row (its row items then disabled).
int ShowLikesMenu();
