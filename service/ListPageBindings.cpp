#include "service/ListPageBindings.h"

#include <functional>

#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/ListPagePlay.h"
#include "service/ListPageViews.h"
#include "shell/MainWindowControls.h"

namespace {

ToolkitHandler Run(void (*handler)())
{
    return [handler] {
        handler();
        return 0;
    };
}

} // namespace

void BindListPageEvents()
{
    CoverImage.BindClick(Run(ToggleDetailsPage));
    ListToggleButton.BindClick(Run(ToggleListPage));
    CollectionTab.BindClick(Run(ShowCollectionView));
    SongListTab.BindClick(Run(ShowSongListView));
    LikesTab.BindClick(Run(ShowLikesView));
    SongList.BindDblClick(Run(PlayFromSongList));
    SongList.BindRButtonUp(ShowSongListMenu);
    CollectionList.BindDblClick(Run(PlayFromCollection));
    CollectionList.BindRButtonUp(ShowCollectionMenu);
    LikesList.BindDblClick(Run(PlayFromLikesList));
    LikesList.BindRButtonUp(ShowLikesMenu);
}
