#include "service/Likes.h"

#include <mutex>
#include <string>

#include "common/JsonReader.h"
#include "common/Threads.h"
#include "platform/toolkit/ListBox.h"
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

void AppendLikesPage(const JsonReader& reply)
{
    const int count = reply.Count(LikedSongsPath);
    for (int i = 0; i < count; ++i) {
        const ApiSong song = ReadApiSong(reply, LikedSongsPath, i);
        AppendNumberedSongRow(LikesList, {song.source, "", song.name, song.userName, song.id, 0});
        LikesList.Redraw();
    }
}

} // namespace

void ReloadLikes()
{
    unsigned chain = 0;
    {
        std::lock_guard guard(chainLock);
        chain = ++currentChain;
        LikesPage = 1;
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
    {
        std::lock_guard guard(chainLock);
        if (chain != currentChain)
            return;
        AppendLikesPage(reply);
        MoreResultsButton.Disable(true);
        if (reply.Count(LikedSongsPath) < 1)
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
