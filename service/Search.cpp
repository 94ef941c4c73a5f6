#include "service/Search.h"

#include <algorithm>
#include <mutex>

#include "common/JsonReader.h"
#include "common/Threads.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "service/Likes.h"
#include "service/ListPageControls.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "service/SongRow.h"
#include "shell/AppGlobals.h"

std::atomic<int> SearchPage{0};
SharedValue<std::string> SearchKeyword;

namespace {

// Pages of ten and more may have a next one.
constexpr int FullPage = 10;

struct SearchRequest
{
    std::string keyword;
    int page = 0;
    unsigned number = 0; // which search this is; only the latest one's reply is used
};

std::atomic<unsigned> latestSearch{0};

// A reply is checked for being the latest and applied as one step, so two replies never mix.
std::mutex replyLock;

bool IsLatest(const SearchRequest& request)
{
    return latestSearch.load() == request.number;
}

void ShowResults(const JsonReader& reply)
{
    // Likes pages still on their way would land among the results.
    EndLikesChain();
    LikesListShowsSearch = 1;
    LikesList.ClearRows();
    const int n = std::min(reply.Count(SongsPath), MostServiceRows);
    MoreResultsButton.Disable(n < FullPage);
    for (int i = 0; i < n; ++i) {
        const ApiSong song = ReadApiSong(reply, SongsPath, i);
        AppendNumberedSongRow(LikesList, SongRow{song.source, {}, song.name, "搜索", song.id, 0});
        LikesList.Redraw();
    }
}

void SearchSongs(const SearchRequest& request)
{
    JsonReader reply;
    const bool read = reply.Parse(RequestSearch(request.keyword, request.page));
    std::string refusal;
    bool refused = false;
    {
        std::lock_guard guard(replyLock);
        // A newer search has been asked for: this reply is out of date, and the newer one
        // gives the search button back.
        if (!IsLatest(request))
            return;
        if (read) {
            const ApiState state = StateAsText(reply);
            if (state == ApiState::Accepted) {
                ShowResults(reply);
            } else if (state == ApiState::Refused) {
                refused = true;
                refusal = ServiceMessage(reply);
                MoreResultsButton.Disable(true);
            }
        }
    }
    if (refused)
        ShowToolkitMessageBox(MainHwnd.load(), refusal, 0, "提示", MessageBoxIcon::Information, {{0, "确认"}}, 200);
    if (IsLatest(request))
        SearchButton.Disable(false);
}

// The button goes off before the worker starts, so a second click cannot slip in before it.
void StartSearchSongs()
{
    SearchButton.Disable(true);
    const SearchRequest request{SearchKeyword.Get(), SearchPage.load(), latestSearch.fetch_add(1) + 1};
    if (!StartThread([request] { SearchSongs(request); }))
        SearchButton.Disable(false);
}

} // namespace

void OnSearchEditFocus()
{
    if (SearchEdit.HasFocus())
        SearchEdit.Text("");
}

void StartSearch()
{
    SearchPage = 1;
    SearchKeyword.Set(SearchEdit.Text());
    StartSearchSongs();
}

// The keyword is the one of the last "搜索", not what the edit holds now: a click into the edit
// empties it, so the edit's text would page through an empty keyword, or through one half typed
// that was never searched.
void SearchNextPage()
{
    MoreResultsButton.Disable(true);
    ++SearchPage;
    StartSearchSongs();
}
