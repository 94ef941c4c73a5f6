#include "service/Likes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/Utf8ToGbkText.h"
#include "common/Files.h"
#include "common/HttpRequest.h"
#include "common/Threads.h"
#include "service/AccountState.h"
#include "service/CollectionFile.h"
#include "service/CollectionText.h"
#include "service/LikesSync.h"
#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/Search.h"
#include "service/SongRow.h"
#include "tests/support/ChooseMenuItem.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/FakeLogin.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeCatalogueJson.h"

namespace {

// The main window as start-up builds it, against the fake, with the test account logged in.
class LikesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(m_fake), 0);
        ShowTestMainWindow();
        ASSERT_TRUE(LogInToFake());
    }
    void TearDown() override { m_fake.Stop(); }

    // The first n songs of the catalogue, as the account's likes.
    static std::vector<std::int64_t> LikeFirstSongs(int n)
    {
        std::vector<std::int64_t> likes;
        for (int i = 0; i < n; ++i)
            likes.push_back(FakeCatalogue::Shared().Songs().at(static_cast<std::size_t>(i)).id);
        EXPECT_TRUE(FakeCatalogue::Shared().SetLikes(FakeTestPhone, likes));
        return likes;
    }

    std::vector<std::string> LikesBodies() const
    {
        std::vector<std::string> bodies;
        for (const FakeRequest& request : m_fake.RequestsTo("/player/likes"))
            bodies.push_back(request.body);
        return bodies;
    }

    // Waits until the likes list holds n rows and no further page is asked for. (Long enough for
    // pages of a thousand songs on a busy machine under the sanitizers.)
    bool LikesSettle(int rows, int requests)
    {
        const bool arrived = WaitUntil(
            [&] { return LikesList.RowCount() == rows && m_fake.CountRequests("/player/likes") == requests; }, 30000);
        PumpFor(200);
        return arrived && LikesList.RowCount() == rows && m_fake.CountRequests("/player/likes") == requests;
    }

    static std::vector<std::string> Ids(const ListBox& list)
    {
        std::vector<std::string> ids;
        for (const SongRow& row : ReadSongRows(list))
            ids.push_back(row.songId);
        return ids;
    }

    static std::vector<std::string> Texts(const std::vector<std::int64_t>& ids)
    {
        std::vector<std::string> texts;
        for (std::int64_t id : ids)
            texts.push_back(std::to_string(id));
        return texts;
    }

    FakeService m_fake;
};

} // namespace

TEST_F(LikesTest, PagesOfTwentyUntilAnEmptyPage)
{
    // Logged out, a reload only empties the list.
    LoggedIn = 0;
    AppendSongRow(LikesList, {"http://h/x", "1", "x", "u", "1", 0});
    ReloadLikes();
    EXPECT_EQ(LikesList.RowCount(), 0);
    PumpFor(150);
    EXPECT_EQ(m_fake.CountRequests("/player/likes"), 0);

    LoggedIn = 1;
    const std::vector<std::int64_t> likes = LikeFirstSongs(45);
    LikesListShowsSearch = 1;
    MoreResultsButton.Disable(false);
    EXPECT_EQ(ChooseMenuItem(LikesMenu, ShowLikesMenu, 2), 2); // "刷新"
    ASSERT_TRUE(LikesSettle(45, 4));
    EXPECT_EQ(LikesBodies(), (std::vector<std::string>{"limit=20&v=9&page=1", "limit=20&v=9&page=2",
                                                       "limit=20&v=9&page=3", "limit=20&v=9&page=4"}));
    EXPECT_EQ(Ids(LikesList), Texts(likes));
    for (int row : {1, 20, 21, 45}) {
        SCOPED_TRACE(row);
        const FakeSong* song = FakeCatalogue::Shared().Song(likes[static_cast<std::size_t>(row - 1)]);
        const SongRow read = ReadSongRow(LikesList, row);
        EXPECT_EQ(read.number, std::to_string(row));
        EXPECT_EQ(read.name, Utf8ToGbkText(song->name));
        EXPECT_EQ(read.uploader, Utf8ToGbkText(FakeCatalogue::Shared().User(song->userId)->name));
        FakeRequest request;
        request.headers = {{"Host", "127.0.0.1:" + std::to_string(m_fake.Port())}};
        EXPECT_EQ(read.sourceUrl, FakeSongSourceUrl(request, *song));
    }
    EXPECT_EQ(LikesPage, 4);
    EXPECT_EQ(LikesListShowsSearch, 0);
    EXPECT_TRUE(MoreResultsButton.Disable());
}

// A service that never sends an empty page: the chain ends where a page repeats the last one,
// and where the list holds the most rows a service may bring.
TEST_F(LikesTest, AChainWithoutAnEmptyPageEndsAtARepeatOrTheRowLimit)
{
    const struct
    {
        const char* name;
        bool repeating;
        int rows;
        int requests;
    } cases[] = {{"the same page again and again", true, 20, 2}, {"new songs on every page", false, 5000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_fake.ClearLog();
        m_fake.Route("POST", "/player/likes", [repeating = c.repeating](const FakeRequest& request, FakeReply& reply) {
            const auto& all = FakeCatalogue::Shared().Songs();
            const std::size_t page = repeating ? 1 : std::stoul(request.Param("page"));
            const std::size_t size = repeating ? 20 : 1200;
            std::vector<const FakeSong*> songs;
            for (std::size_t i = 0; i < size; ++i)
                songs.push_back(&all[(page * 7 + i) % all.size()]);
            ReplyJson(reply, {{"state", "1"}, {"result", {{"sounds", FakeSongArray(request, songs)}}}});
        });
        ReloadLikes();
        EXPECT_TRUE(LikesSettle(c.rows, c.requests))
            << LikesList.RowCount() << " rows, " << m_fake.CountRequests("/player/likes") << " requests";
    }
}

TEST_F(LikesTest, AReloadDuringARunningChainGivesEachSongOnce)
{
    const std::vector<std::int64_t> likes = LikeFirstSongs(45);
    // The first chain's first page is slow: it lands after the second reload has begun.
    m_fake.SetFailure("/player/likes", FakeFailure::Slow, 600, 0, 1);
    ReloadLikes();
    ASSERT_TRUE(WaitUntil([&] { return m_fake.CountRequests("/player/likes") == 1; }));
    ReloadLikes();
    ASSERT_TRUE(LikesSettle(45, 5));
    PumpFor(600); // the slow page has come back by now and must change nothing
    EXPECT_EQ(Ids(LikesList), Texts(likes));
    EXPECT_EQ(m_fake.CountRequests("/player/likes"), 5);
}

TEST_F(LikesTest, ASearchEndsTheRunningChain)
{
    LikeFirstSongs(45);
    // The chain's first page is held back until the search's results show, however long the
    // search takes: it comes back into a list that shows a search. (Shared, and a bounded wait:
    // the fake's thread may still hold it when a failed assertion ends the test.)
    const auto release = std::make_shared<std::atomic<bool>>(false);
    const auto likesSeen = std::make_shared<std::atomic<int>>(0);
    m_fake.SetRequestObserver([release, likesSeen](const FakeRequest& request) {
        if (request.path != "/player/likes" || likesSeen->fetch_add(1) != 0)
            return;
        for (int i = 0; i < 6000 && !release->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ReloadLikes();
    ASSERT_TRUE(WaitUntil([&] { return m_fake.CountRequests("/player/likes") == 1; }))
        << "the chain's first page was not asked for";
    SearchEdit.Text("Morning");
    StartSearch();
    const auto onlyResults = [] {
        const std::vector<SongRow> rows = ReadSongRows(LikesList);
        return !rows.empty() &&
               std::all_of(rows.begin(), rows.end(), [](const SongRow& row) { return row.uploader == "搜索"; });
    };
    const bool shown = WaitUntil([&] { return LikesListShowsSearch == 1 && onlyResults(); }, 30000);
    *release = true;
    ASSERT_TRUE(shown) << "the search's results did not show";
    ASSERT_TRUE(WaitUntil([&] { return m_fake.WaitForReplies("/player/likes", 1, 0); }, 30000))
        << "the held likes page was not sent";
    ASSERT_TRUE(WaitUntil([] { return HttpRequestsInFlight() == 0; }, 30000)) << "the likes page's request did not end";
    PumpFor(500); // time for the page's worker to append rows and ask for the next, were it to
    EXPECT_TRUE(onlyResults());
    EXPECT_EQ(LikesListShowsSearch, 1);
    EXPECT_EQ(m_fake.CountRequests("/player/likes"), 1);
    m_fake.SetRequestObserver({});
}

TEST_F(LikesTest, UnlikeReloadsAndClearsTheCollectionsMark)
{
    const std::vector<std::int64_t> likes = LikeFirstSongs(3);
    ReloadLikes();
    ASSERT_TRUE(LikesSettle(3, 2));
    const std::string gone = std::to_string(likes[1]);
    AppendSongRow(CollectionList, {"http://h/a", "1", "a", "u", gone, 1});
    AppendSongRow(CollectionList, {"http://h/b", "2", "b", "u", std::to_string(likes[0]), 1});

    // A refused unlike (a song the service does not know) changes nothing.
    LikesList.SetCellText(3, SongColumn::SongId, "999999");
    LikesList.SelectedRow(3);
    EXPECT_EQ(ChooseMenuItem(LikesMenu, ShowLikesMenu, 3), 3); // "删除"
    ASSERT_TRUE(WaitUntil([&] { return m_fake.CountRequests("/sound/like") == 1; }));
    EXPECT_TRUE(LikesSettle(3, 2));

    LikesList.SelectedRow(2);
    EXPECT_EQ(ChooseMenuItem(LikesMenu, ShowLikesMenu, 3), 3);
    ASSERT_TRUE(LikesSettle(2, 4));
    EXPECT_EQ(m_fake.RequestsTo("/sound/like").back().body, "type=0&v=9&sound_id=" + gone);
    EXPECT_EQ(Ids(LikesList), Texts({likes[0], likes[2]}));
    EXPECT_EQ(CollectionList.GetRowData(1), 0) << "the unliked song is no longer marked as liked";
    EXPECT_EQ(CollectionList.GetRowData(2), 1);
}

TEST_F(LikesTest, SynchronisationBothWays)
{
    const auto& songs = FakeCatalogue::Shared().Songs();
    const auto idOf = [&](int i) { return songs.at(static_cast<std::size_t>(i)).id; };
    // Two of the five collected songs are liked; the service likes two more and refuses the
    // fifth, a song it does not know.
    FakeCatalogue::Shared().SetLikes(FakeTestPhone, {idOf(0), idOf(1)});
    ReloadLikes();
    ASSERT_TRUE(LikesSettle(2, 2));
    for (const std::string& id : {std::to_string(idOf(1)), std::to_string(idOf(0)), std::to_string(idOf(2)),
                                  std::to_string(idOf(3)), std::string("999999")})
        AppendNumberedSongRow(CollectionList, {"http://h/" + id, "", "歌" + id, "u", id, 0});

    // What the collection file holds when each like request arrives.
    std::mutex seenLock;
    std::vector<std::string> likeBodies;
    std::vector<std::size_t> fileRowsAtLike;
    m_fake.SetRequestObserver([&](const FakeRequest& request) {
        if (request.path != "/sound/like")
            return;
        std::lock_guard guard(seenLock);
        likeBodies.push_back(request.body);
        fileRowsAtLike.push_back(ParseCollectionFile(ReadFileBytes(CollectionFilePath(), 1 << 26).value_or("")).size());
    });
    const auto seen = [&] {
        std::lock_guard guard(seenLock);
        return std::make_pair(likeBodies, fileRowsAtLike);
    };

    MessageBoxAnswer answer(QStringLiteral("同步完毕"), QStringLiteral("确认"));
    CollectionList.SelectedRow(1);
    EXPECT_EQ(ChooseMenuItem(CollectionMenu, ShowCollectionMenu, 2), 2); // "同步"
    ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 1; }, 10000));
    EXPECT_EQ(answer.Text(), QStringLiteral("总共:5  成功:4  失败:1"));
    const std::string like = "type=1&v=9&sound_id=";
    EXPECT_EQ(seen().first, (std::vector<std::string>{like + std::to_string(idOf(2)), like + std::to_string(idOf(3)),
                                                      like + "999999"}))
        << "only the unmarked rows are sent";
    // The likes are reloaded: the two new likes come first.
    ASSERT_TRUE(LikesSettle(4, 4));

    // A new like on the service joins the collection with its mark and is on disk before the
    // first like request; the second synchronisation sends only the refused song again.
    FakeCatalogue::Shared().SetLike(FakeTestSession, idOf(4), true);
    EXPECT_EQ(ChooseMenuItem(LikesMenu, ShowLikesMenu, 2), 2); // "刷新"
    ASSERT_TRUE(LikesSettle(5, 6));
    LikesList.SelectedRow(1);
    EXPECT_EQ(ChooseMenuItem(LikesMenu, ShowLikesMenu, 4), 4); // "同步"
    ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 2; }, 10000));
    EXPECT_EQ(answer.Text(), QStringLiteral("总共:6  成功:5  失败:1"));
    const auto [bodies, fileRows] = seen();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[3], like + "999999");
    EXPECT_EQ(fileRows[3], 6u);
    const SongRow appended = ReadSongRow(CollectionList, 6);
    EXPECT_EQ(appended.songId, std::to_string(idOf(4)));
    EXPECT_EQ(appended.number, "6");
    EXPECT_EQ(appended.data, 1);
    EXPECT_EQ(CollectionList.GetRowData(5), 0) << "the refused song stays unmarked";
    ASSERT_TRUE(LikesSettle(5, 8));
    m_fake.SetRequestObserver({});
}
