#pragma once

#include <atomic>

#include "platform/toolkit/controls/Button.h"
#include "platform/toolkit/controls/CheckButton.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/controls/GroupBox.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/Link.h"
#include "platform/toolkit/controls/ListBox.h"
#include "platform/toolkit/boxes/PopupMenu.h"
#include "platform/toolkit/controls/ThunderButton.h"

// The controls of the list page (page 5 of the main window), built once by BuildListPage and
// never destroyed while the program runs.

// The half-transparent white box behind the page.
extern GroupBox ListPageBackground;

// The three tabs; the disabled one is the selected tab.
extern Button CollectionTab;
extern Button SongListTab;
extern Button LikesTab;

// The search row above the likes list, shown while logged in.
extern GroupBox AccountPanel;
extern Edit SearchEdit;
extern ThunderButton SearchButton;
extern ThunderButton MoreResultsButton;

// The account's liked songs, or search results while LikesListShowsSearch is 1.
extern ListBox LikesList;

// The login box, shown on the likes tab while logged out.
extern GroupBox LoginPanel;
extern Label LoginLabels[3]; // 1 "账号:", 2 "密码:" (element 0 unused)
extern Edit LoginEdits[3];   // 1 account, 2 password (masked; element 0 unused)
extern ThunderButton LoginButton;
extern CheckButton AutoLoginCheck;
extern Link RegisterLink;

// The local collection.
extern ListBox CollectionList;

// The playlist of the current station, a hot chart, or one uploader's songs.
extern ListBox SongList;

// The context menus of the three lists.
extern PopupMenu CollectionMenu; // 1 "播放", 2 "同步", 3 "删除"
extern PopupMenu SongListMenu;   // 1 "收藏", 2 "刷新", 3 "查看" (or "返回")
extern PopupMenu LikesMenu;      // 1 "收藏", 2 "刷新", 3 "删除", 4 "同步", 5 "注销"

// 1 while a double-click (or the collection menu's "播放") is starting a song; one flag for all lists.
extern std::atomic<int> ListPlayBusy;

// 1 while LikesList holds search results, 0 while it holds the account's likes.
extern std::atomic<int> LikesListShowsSearch;
