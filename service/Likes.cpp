#include "service/Likes.h"

#include <mutex>
#include <string>

#include "common/JsonReader.h"
#include "common/Threads.h"
#include "platform/toolkit/controls/ListBox.h"
#include "service/AccountState.h"
#include "service/CollectionRows.h"
#include "service/ListPageControls.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"

std::atomic<int> LikesPage{0};

namespace {

// A page's rows go into the list as one step, and a reload waits for it: a page that belongs to
// an older chain never lands after the reload has emptied the list.
std::mutex chainLock;
// The newest reload's number; guarded by chainLock.
unsigned currentChain = 0;
// The song ids of the chain's last page; guarded by chainLock. A service that answers every
// page with the same songs would otherwise never end the chain.
std::vector<std::string> lastPageIds;

std::vector<ApiSong> ReadLikesPage(const JsonReader& reply)
{
    std::vector<ApiSong> songs;
    const int count = reply.Count(LikedSongsPath);
    for (int i = 0; i < count; ++i)
        songs.push_back(ReadApiSong(reply, LikedSongsPath, i));
    return songs;
}

std::vector<std::string> IdsOf(const std::vector<ApiSong>& songs)
{
    std::vector<std::string> ids;
    for (const ApiSong& song : songs)
        ids.push_back(song.id);
    return ids;
}

// Appends the page's songs while the list has room. False when the chain ends with this page:
// it was empty, repeated the last page, or filled the list.
bool AppendLikesPage(const std::vector<ApiSong>& songs)
{
    std::vector<std::string> ids = IdsOf(songs);
    if (songs.empty() || ids == lastPageIds)
        return false;
    lastPageIds = std::move(ids);
    for (const ApiSong& song : songs) {
        if (LikesList.RowCount() >= MostServiceRows)
            break;
        AppendNumberedSongRow(LikesList, {song.source, "", song.name, song.userName, song.id, 0});
        LikesList.Redraw();
    }
    return LikesList.RowCount() < MostServiceRows;
}

} // namespace

void ReloadLikes()
{
    unsigned chain = 0;
    {
        std::lock_guard guard(chainLock);
        chain = ++currentChain;
        LikesPage = 1;
        lastPageIds.clear();
        LikesList.ClearRows();
    }
    StartThread([chain] { FetchLikesPage(chain); });
}

void EndLikesChain()
{
    std::lock_guard guard(chainLock);
    ++currentChain;
}

void FetchLikesPage(unsigned chain)
{
    if (LoggedIn != 1)
        return;
    int page = 0;
    {
        std::lock_guard guard(chainLock);
        if (chain != currentChain)
            return;
        page = LikesPage;
        LikesListShowsSearch = 0;
    }
    JsonReader reply;
    if (!reply.Parse(RequestLikesPage(page)) || StateAsText(reply) != ApiState::Accepted)
        return;
    const std::vector<ApiSong> songs = ReadLikesPage(reply);
    {
        std::lock_guard guard(chainLock);
        if (chain != currentChain)
            return;
        const bool more = AppendLikesPage(songs);
        MoreResultsButton.Disable(true);
        if (!more)
            return;
        LikesPage += 1;
    }
    StartThread([chain] { FetchLikesPage(chain); });
}

std::vector<SongRow> LikesRowsNow()
{
    std::lock_guard guard(chainLock);
    return ReadSongRows(LikesList);
}

void UnlikeSelected()
{
    const int selected = LikesList.SelectedRow();
    if (selected == 0)
        return;
    const std::string songId = LikesList.GetCellText(selected, SongColumn::SongId);
    JsonReader reply;
    if (!reply.Parse(RequestUnlike(songId)) || StateAsText(reply) != ApiState::Accepted)
        return;
    // Else the next synchronisation would count the song as liked and never like it again.
    ClearLikedMarks(songId);
    ReloadLikes();
}
