#include "service/UploaderSongs.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/JsonReader.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "playback/PlayState.h"
#include "service/AccountState.h"
#include "service/ListPageControls.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "service/MusicApiWire.h"
#include "service/SongRow.h"
#include "service/StationPlaylists.h"
#include "shell/AppGlobals.h"

SharedValue<std::string> UploaderId;
SharedValue<std::string> UploaderName;
std::atomic<int> UploaderPage{0};

namespace {

// The song-list menu's items that a page fetch holds disabled.
constexpr int RefreshItem = 2;
constexpr int ViewItem = 3;

// The view a page belongs to; pages of a view that has been closed are dropped.
struct UploaderViewPage
{
    unsigned view = 0;
    std::string uploaderId;
    std::string uploaderName;
    int page = 1;
};

// The open view (0: none) and the rows its pages add change together under this lock, so a
// page checked as current is in the list before the view can close.
std::mutex viewLock;
unsigned openView = 0;
unsigned lastView = 0;

void SetFetchItemsDisabled(bool disabled)
{
    const int state = disabled ? MenuItemState::Disabled : MenuItemState::Normal;
    SongListMenu.ItemState(ViewItem, state);
    SongListMenu.ItemState(RefreshItem, state);
}

// Whether the play order names every song of the reply once: a reply and an order that belong
// together (a start in progress clears the reply and keeps the old order).
bool OrderFitsReply(const StationPlaylist& list)
{
    JsonReader reader;
    if (!reader.Parse(list.listJson))
        return false;
    const int n = reader.Count("result.data");
    if (n < 1 || n != static_cast<int>(list.queueOrder.size()))
        return false;
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (const std::string& entry : list.queueOrder) {
        const std::int64_t index = IsDecimalId(entry) ? WholeNumber(entry) : -1;
        if (index < 0 || index >= n || seen[static_cast<std::size_t>(index)])
            return false;
        seen[static_cast<std::size_t>(index)] = true;
    }
    return true;
}

// Adds the page's songs when its view is still open. False when the chain ends here.
bool AddPage(const UploaderViewPage& page, const JsonReader& reply)
{
    std::lock_guard guard(viewLock);
    if (page.view != openView)
        return false;
    const int count = reply.Count(SongsPath);
    int n = SongList.RowCount();
    const std::int64_t uploader = WholeNumber(page.uploaderId);
    for (int i = 0; i < count && n < MostServiceRows; ++i) {
        const ApiSong song = ReadApiSong(reply, SongsPath, i);
        ++n;
        AppendSongRow(SongList,
                      SongRow{song.source, std::to_string(n), song.name, page.uploaderName, song.id, uploader});
        SongList.Redraw();
    }
    // An empty page is the end of the uploader's songs. A page of one song is shown and the chain
    // goes on: ending it at fewer than two would drop a real song, the whole of an uploader who has
    // one, and the last of one whose songs end in a page of one.
    if (count < 1 || n >= MostServiceRows) {
        SetFetchItemsDisabled(false);
        return false;
    }
    UploaderPage = page.page + 1;
    return true;
}

// One page of the view on its own worker; a page that was added fetches the next one.
void FetchUploaderSoundsPage(UploaderViewPage page)
{
    {
        std::lock_guard guard(viewLock);
        if (page.view != openView)
            return;
        SetFetchItemsDisabled(true);
    }
    JsonReader reply;
    // A failed or refused page ends the chain silently; the menu enables the items again.
    if (!reply.Parse(RequestUploaderSongs(page.uploaderId, page.page)) || StateAsNumber(reply) != ApiState::Accepted)
        return;
    if (!AddPage(page, reply))
        return;
    ++page.page;
    StartThread([page] { FetchUploaderSoundsPage(page); });
}

void OpenUploaderView(int row)
{
    UploaderViewPage first;
    first.uploaderId = std::to_string(SongList.GetRowData(row));
    first.uploaderName = SongList.GetCellText(row, SongColumn::Uploader);
    {
        std::lock_guard guard(viewLock);
        first.view = ++lastView;
        openView = first.view;
        UploaderId.Set(first.uploaderId);
        UploaderName.Set(first.uploaderName);
        SongList.ClearRows();
    }
    SongListMenu.ItemText(ViewItem, "返回");
    UploaderPage = 1;
    QueuePos = 1;
    FromUploaderList = 1;
    StartThread([first] { FetchUploaderSoundsPage(first); });
}

// The station or chart list again, in play order and numbered from 1, from the play list when
// it is loaded and whole; otherwise the list stays empty until a loader fills it.
void ReturnToStationList()
{
    CloseUploaderView();
    SongList.ClearRows();
    const StationPlaylist list = PlayList.Get();
    if (ListReady == 1 && OrderFitsReply(list)) {
        for (const SongRow& row : StationSongRows(list.listJson, list.queueOrder, list.userIdMember)) {
            AppendSongRow(SongList, row);
            SongList.Redraw();
        }
    }
    FromUploaderList = 0;
    SongListMenu.ItemText(ViewItem, "查看");
    SongListMenu.ItemState(RefreshItem, MenuItemState::Normal);
    QueuePos = 1;
}

} // namespace

void ToggleUploaderView()
{
    const int row = SongList.SelectedRow();
    if (row == 0)
        return;
    if (LoggedIn != 1) {
        ShowToolkitMessageBox(MainHwnd.load(), "请先登陆!!", 0, "提示", MessageBoxIcon::Information);
        return;
    }
    if (FromUploaderList == 1)
        ReturnToStationList();
    else
        OpenUploaderView(row);
}

void CloseUploaderView()
{
    std::lock_guard guard(viewLock);
    openView = 0;
}
