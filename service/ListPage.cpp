/*
 * Builds the list page on page 5 and binds its menus. BuildListPage lays the controls out in
 * order: background, tabs, search row, likes list, login box, collection list and song list, then
 * the menus. Many controls take their place from the Left, Width or Top of one built before them,
 * so each Create must come before any control that reads its position. The collection file and the
 * automatic login start on workers only after the first paint.
 */
#include "service/ListPage.h"

#include "common/AfterFirstPaint.h"
#include "common/Threads.h"
#include "platform/toolkit/look/ToArgb.h"
#include "playback/PlaySources.h"
#include "service/Collection.h"
#include "service/CollectionFile.h"
#include "service/Likes.h"
#include "service/LikesSync.h"
#include "service/ListPageControls.h"
#include "service/ListPagePlay.h"
#include "service/Login.h"
#include "service/Registration.h"
#include "service/SongRow.h"
#include "service/UploaderSongs.h"
#include "shell/MainWindowControls.h"

namespace {

void BuildTabs(Page& page)
{
    // Each tab starts 5 past the right edge of the one before it. For a page 372 wide, each tab is
    // 124 - 10 = 114 wide, and the tabs start at 7, 126 and 245, the last ending at 359.
    const int tabWidth = page.Width() / 3 - 10;
    CollectionTab.Create(page, 7, 5, tabWidth, 35, "我的收藏");
    SongListTab.Create(page, CollectionTab.Left() + CollectionTab.Width() + 5, 5, tabWidth, 35, "歌曲列表");
    // The disabled tab marks the selected one, and the song list is the only list visible at
    // start.
    SongListTab.Disable(true);
    LikesTab.Create(page, SongListTab.Left() + SongListTab.Width() + 5, 5, tabWidth, 35, "我喜欢的");
}

void BuildAccountPanel(Page& page)
{
    GroupBoxStyle box;
    box.crBackground = OpaqueWhite;
    box.rdBorder = 10;
    AccountPanel.Create(page, 0, 40, page.Width(), 36, {}, box);
    // The search row stays hidden until it is shown while logged in.
    AccountPanel.Visible(false);

    EditStyle search;
    search.crText = ToArgb(0x808080);
    SearchEdit.Create(AccountPanel, 5, 3, 180, 30, "搜索歌曲", search);
    SearchButton.Create(AccountPanel, SearchEdit.Left() + SearchEdit.Width() + 15, 5, 90, 30, "搜索");
    MoreResultsButton.Create(AccountPanel, SearchButton.Left() + SearchButton.Width() + 15, SearchButton.Top(), 60, 30,
                             "下一页");
    MoreResultsButton.Disable(true);
}

void BuildSongListBox(ListBox& list, Page& page, int x, int y, int width, int height, bool visible)
{
    list.Create(page, x, y, width, height);
    InsertSongColumns(list);
    list.Visible(visible);
}

void BuildLoginPanel(Page& page)
{
    GroupBoxStyle box;
    box.crBackground = OpaqueWhite;
    box.szBorder = 0;
    box.rdBorder = 25;
    LoginPanel.Create(page, 85, 65, 200, 150, "账号登陆", box);
    LoginPanel.Visible(false);

    LoginLabels[1].Create(LoginPanel, 25, 20, 35, 30, "账号:");
    LoginLabels[2].Create(LoginPanel, 25, 55, 35, 30, "密码:");
    // Elements 1 and 2 are used; each edit sits 10 to the right of its label, at the label's top.
    LoginEdits[1].Create(LoginPanel, LoginLabels[1].Left() + LoginLabels[1].Width() + 10, LoginLabels[1].Top(), 100,
                         25);
    EditStyle password;
    password.InputType = EditInputType::Password;
    LoginEdits[2].Create(LoginPanel, LoginLabels[2].Left() + LoginLabels[2].Width() + 10, LoginLabels[2].Top(), 100, 25,
                         {}, password);
    LoginButton.Create(LoginPanel, 30, LoginEdits[2].Top() + LoginEdits[2].Height() + 15, 50, 30, "登陆");
    AutoLoginCheck.Create(LoginPanel, LoginButton.Left() + LoginButton.Width() + 10, LoginButton.Top(), 80, 30,
                          "自动登陆");
    RegisterLink.Create(LoginPanel, 75, 120, 60, 30, "注册账号");
    RegisterLink.BindClick(Continuing(ShowRegisterWindow));
}

void BuildMenus()
{
    // Wraps a plain routine so that its menu item starts it on a new thread instead of running it
    // on the UI thread. The unlike and the synchronisation run this way because they wait on the
    // service and the file.
    const auto onWorker = [](void (*routine)()) { return Continuing([routine] { StartThread(routine); }); };
    // The order of the AddItem calls gives the item numbers listed with each menu's declaration.
    CollectionMenu.AddItem("播放", {}, MenuItemState::Normal, Continuing(PlayFromCollection));
    CollectionMenu.AddItem("同步", {}, MenuItemState::Normal, onWorker(MergeLikesIntoCollection));
    CollectionMenu.AddItem("删除", {}, MenuItemState::Normal, Continuing(DeleteFromCollection));

    SongListMenu.AddItem("收藏", {}, MenuItemState::Normal, Continuing(AddSongToCollection));
    SongListMenu.AddItem("刷新", {}, MenuItemState::Normal, Continuing(RefreshSongList));
    SongListMenu.AddItem("查看", {}, MenuItemState::Normal, Continuing(ToggleUploaderView));

    LikesMenu.AddItem("收藏", {}, MenuItemState::Normal, Continuing(AddLikeToCollection));
    LikesMenu.AddItem("刷新", {}, MenuItemState::Normal, Continuing(ReloadLikes));
    LikesMenu.AddItem("删除", {}, MenuItemState::Normal, onWorker(UnlikeSelected));
    LikesMenu.AddItem("同步", {}, MenuItemState::Normal, onWorker(MergeLikesIntoCollection));
    LikesMenu.AddItem("注销", {}, MenuItemState::Normal, Continuing([] { StartThread(Logout); }));
}

} // namespace

void BuildListPage()
{
    Page& page = MainPages[5];
    GroupBoxStyle background;
    background.crBackground = ToArgb(0xFFFFFF, 90);
    background.rdBorder = 10;
    ListPageBackground.Create(page, 0, 0, page.Width(), 320, {}, background);

    BuildTabs(page);
    BuildAccountPanel(page);
    // The likes list starts at 75, just below the account panel (40 + 36). Like the two lists at
    // 40 tall 280, it ends at 320, the background's bottom.
    BuildSongListBox(LikesList, page, 1, 75, 370, 245, false);
    BuildLoginPanel(page);
    BuildSongListBox(CollectionList, page, 1, 40, 370, 280, false);
    BuildSongListBox(SongList, page, 1, 40, 370, 280, true);
    BuildMenus();
    StartThreadAfterFirstPaint(LoadCollectionFile);
    StartThreadAfterFirstPaint(AutoLogin);
}

void RefreshSongList()
{
    StartStation();
}
