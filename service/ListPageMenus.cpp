#include "service/ListPageMenus.h"

#include <initializer_list>

#include "playback/PlayState.h"
#include "service/AccountState.h"
#include "service/ListPageControls.h"

namespace {

void SetItems(PopupMenu& menu, std::initializer_list<int> items, bool disabled)
{
    for (int item : items)
        menu.ItemState(item, disabled ? MenuItemState::Disabled : MenuItemState::Normal);
}

} // namespace

int ShowCollectionMenu()
{
    if (CollectionList.SelectedRow() == 0)
        return 0;
    // Merging the likes needs an account, and the likes list must hold the likes, not a search.
    SetItems(CollectionMenu, {2}, LoggedIn != 1 || LikesListShowsSearch == 1);
    return CollectionList.ShowMenuAt(CollectionMenu);
}

int ShowSongListMenu()
{
    // Before any station: "刷新" starts the hot recommendation.
    if (StationSlot == 0)
        StationSlot = 11;
    SetItems(SongListMenu, {3}, false);
    // With one row or none, "刷新" keeps the state the uploader's page fetch left it in.
    if (SongList.RowCount() > 1)
        SetItems(SongListMenu, {2, 3}, false);
    SetItems(SongListMenu, {1}, false);
    if (SongList.SelectedRow() == 0)
        SetItems(SongListMenu, {1, 3}, true);
    return SongList.ShowMenuAt(SongListMenu);
}

int ShowLikesMenu()
{
    if (LikesList.SelectedRow() != 0) {
        SetItems(LikesMenu, {1}, false);
        SetItems(LikesMenu, {3, 4}, LikesListShowsSearch == 1);
    } else {
        SetItems(LikesMenu, {1, 3, 4}, true);
    }
    return LikesList.ShowMenuAt(LikesMenu);
}
