/*
 * Switches the list page's three tabs and the main window's pages by toggling control visibility.
 * A tab's selection is kept as its disabled state, which ShowAccountState in Login.cpp reads to
 * tell whether the likes tab is on screen.
 */
#include "service/ListPageViews.h"

#include <initializer_list>

#include "service/AccountState.h"
#include "service/ListPageControls.h"
#include "shell/MainWindowControls.h"

namespace {

void SetVisible(std::initializer_list<BaseControl*> controls, bool visible)
{
    for (BaseControl* control : controls)
        control->Visible(visible);
}

// The disabled tab is the selected one.
void SelectTab(Button& selected)
{
    // Exactly one of the three tabs ends disabled; the other two are enabled again.
    for (Button* tab : {&CollectionTab, &SongListTab, &LikesTab})
        tab->Disable(tab == &selected);
}

void ShowPages(std::initializer_list<int> shown, std::initializer_list<int> hidden)
{
    for (int page : shown)
        MainPages[page].Visible(true);
    for (int page : hidden)
        MainPages[page].Visible(false);
}

} // namespace

void ShowCollectionView()
{
    SelectTab(CollectionTab);
    CollectionList.Visible(true);
    SetVisible({&SongList, &LikesList, &AccountPanel, &LoginPanel}, false);
}

void ShowSongListView()
{
    SelectTab(SongListTab);
    SongList.Visible(true);
    SetVisible({&CollectionList, &LikesList, &AccountPanel, &LoginPanel}, false);
}

void ShowLikesView()
{
    SelectTab(LikesTab);
    // Any value but 1 counts as logged out and shows the login box.
    if (LoggedIn == 1) {
        SetVisible({&AccountPanel, &LikesList}, true);
        SetVisible({&CollectionList, &SongList, &LoginPanel}, false);
    } else {
        LoginPanel.Visible(true);
        SetVisible({&CollectionList, &SongList, &LikesList, &AccountPanel}, false);
    }
}

void ToggleDetailsPage()
{
    // Page 2's own visibility is the toggle state. When it is hidden, it is shown and pages 5, 6
    // and 1 are hidden. When it is shown, pages 6 and 1 come back.
    if (!MainPages[2].Visible()) {
        ShowPages({2}, {5, 6, 1});
        CoverImage.Tips("点击返回频道");
    } else {
        ShowPages({6, 1}, {5, 2});
        CoverImage.Tips("点击查看详情");
    }
    // Both branches leave page 5 hidden, so the list button gets the text it has while the list
    // page is out.
    ListToggleButton.Text("播放列表");
}

void ToggleListPage()
{
    if (!MainPages[5].Visible()) {
        ShowPages({5}, {2, 1, 6});
        ListToggleButton.Text("频道列表");
    } else {
        ShowPages({1, 6}, {5, 2});
        ListToggleButton.Text("播放列表");
        CoverImage.Tips("点击查看详情");
    }
}
