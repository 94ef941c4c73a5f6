#pragma once

// The channel page: ten channel tiles a page from the server script, paged back and forth.

// Loads page ChannelPage and lays out its tiles; on a failure shows it in the player bar and
// tries again 2000 ms later. Runs on a worker; never waited for.
void LoadChannelPage();

// How many loads have laid out their page and put the player bar back (the last thing a
// load writes).
int ChannelPagesShown();

// "上一页": one page back (never below page 1). UI thread.
void PreviousChannelPage();

// "下一页": one page forward. UI thread.
void NextChannelPage();

// A click on tile n (1 to 10): starts that channel's station and shows the song list. UI thread.
void OnChannelTileClick(int n);
