/*
 * Connects the list page's clicks to their handlers. The tabs switch views, a double-click on any
 * of the three lists plays its row, and a right-button release opens that list's menu.
 */
#include "service/ListPageBindings.h"

#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/ListPagePlay.h"
#include "service/ListPageViews.h"
#include "shell/MainWindowControls.h"

void BindListPageEvents()
{
    // The cover and the list button switch whole pages, not the views inside the list page.
    CoverImage.BindClick(Continuing(ToggleDetailsPage));
    ListToggleButton.BindClick(Continuing(ToggleListPage));
    CollectionTab.BindClick(Continuing(ShowCollectionView));
    SongListTab.BindClick(Continuing(ShowSongListView));
    LikesTab.BindClick(Continuing(ShowLikesView));
    SongList.BindDblClick(Continuing(PlayFromSongList));
    SongList.BindRButtonUp(ShowSongListMenu);
    CollectionList.BindDblClick(Continuing(PlayFromCollection));
    CollectionList.BindRButtonUp(ShowCollectionMenu);
    LikesList.BindDblClick(Continuing(PlayFromLikesList));
    LikesList.BindRButtonUp(ShowLikesMenu);
}
