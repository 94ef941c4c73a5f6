/*
 * Tests the uploader view of the song list. "查看" on a row lists every page of that row's uploader
 * from /user/sound, and "返回" rebuilds the list the view was opened from. The fixture logs in to
 * the fake service and reroutes the channel and chart endpoints so that each names uploaders in
 * only one of two fields. Its helpers flatten rows into strings, drive the modal menu from the
 * keyboard, and wait for row counts and menu item states. The tests cover a logged-out refusal,
 * paging that stops on an empty page, continuous play through the view, late pages dropped after a
 * return, refresh, and the row limit.
 */
#include "service/UploaderSongs.h"

#include <string>
#include <vector>

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/Utf8ToGbkText.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/Player.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/AccountState.h"
#include "service/HotCharts.h"
#include "service/ListPage.h"
#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/ListPagePlay.h"
#include "service/MusicApiRequests.h"
#include "service/SongRow.h"
#include "shell/TimerNames.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogueJson.h"

namespace {

// Each test gets a fresh PlayerHost, whose fake service and first channel the helpers below read
// through host.fake and host.channel.
struct UploaderSongsTest : ::testing::Test
{
    PlayerHost host;

    void SetUp() override
    {
        InitAudioEngine();
        // The session must exist before any /user/sound request; LoggedIn is set by hand because
        // the view checks that flag, not the cookie.
        ASSERT_FALSE(RequestLogin("13800000001", "lumo2015").empty());
        LoggedIn = 1;
        // As the service sends them: a channel's songs name their uploader under "user.id"
        // alone, a chart's under "user_id" alone.
        host.fake.Route("POST", "/channel/free-listen", [](const FakeRequest& request, FakeReply& reply) {
            std::vector<const FakeSong*> songs;
            // An unknown channel id yields an empty song array rather than an error reply.
            if (const FakeChannel* channel = FakeCatalogue::Shared().Channel(FakeIdParam(request.Param("channel_id"))))
                for (auto id : channel->songs)
                    songs.push_back(FakeCatalogue::Shared().Song(id));
            nlohmann::json data = FakeSongArray(request, songs);
            // With "user_id" removed from every song, a rebuilt channel can only get its uploader
            // ids from "user.id".
            for (auto& song : data)
                song.erase("user_id");
            ReplyJson(reply, {{"state", 1}, {"result", {{"data", data}}}});
        });
        host.fake.Route("GET", "/api/rank/sound-hot", [](const FakeRequest& request, FakeReply& reply) {
            const std::string period = request.Param("periods");
            nlohmann::json data = FakeSongArray(request, FakeCatalogue::Shared().Chart(period, 30));
            for (auto& song : data)
                song["user"].erase("id");
            ReplyJson(reply, {{"code", 0}, {"lists", {{period, data}}}});
        });
    }

    // Every cell and the integer of every row, top to bottom.
    static std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int k = 1; k <= SongList.RowCount(); ++k) {
            const SongRow row = ReadSongRow(SongList, k);
            // Joining the cells and the row integer with "|" lets a single vector comparison check
            // both the order and every column.
            rows.push_back(row.sourceUrl + "|" + row.number + "|" + row.name + "|" + row.uploader + "|" + row.songId +
                           "|" + std::to_string(row.data));
        }
        return rows;
    }

    // Starts channel tile 1 and waits until its rows are listed.
    void StartChannel()
    {
        StationSlot = 1;
        StartStation();
        ASSERT_TRUE(WaitUntil(
            [&] {
                // A view built over the channel could reach the same row count, so the wait also
                // requires FromUploaderList to be back at 0.
                return SongList.RowCount() == static_cast<int>(host.channel->songs.size()) && FromUploaderList == 0;
            },
            8000));
    }

    // Chooses the song list menu's third item from the keyboard, past "收藏" and "刷新".
    static void ChooseThirdItem()
    {
        // ShowSongListMenu blocks while the menu is open, so the keys are sent from a timer once
        // the menu has been shown. Three Down presses and Return must land on item 3, which the
        // returned value confirms.
        QTimer::singleShot(100, [] {
            if (QWidget* menu = SongListMenu.ShownWidget()) {
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        EXPECT_EQ(ShowSongListMenu(), 3);
    }

    // Items 2 and 3 return to state 0 only once the view has finished loading, so waiting on this
    // also waits out the last page.
    static bool ItemsEnabled() { return SongListMenu.ItemState(2) == 0 && SongListMenu.ItemState(3) == 0; }

    // "查看" on a row, waited for until the uploader's last page is in.
    void View(int row)
    {
        SongList.SelectedRow(row);
        // The row integer holds the uploader id; that uploader's song count in the catalogue is
        // the row count the view must reach.
        const std::int64_t uploader = SongList.GetRowData(row);
        const int songs = static_cast<int>(FakeCatalogue::Shared().SongsOf(uploader).size());
        ToggleUploaderView();
        // The label switches to "返回" at once, before any page has arrived.
        EXPECT_EQ(SongListMenu.ItemText(3), "返回");
        EXPECT_EQ(FromUploaderList, 1);
        ASSERT_TRUE(WaitUntil([&] { return SongList.RowCount() == songs && ItemsEnabled(); }, 8000));
    }

    void Return()
    {
        SongList.SelectedRow(1);
        ToggleUploaderView();
        EXPECT_EQ(SongListMenu.ItemText(3), "查看");
        EXPECT_EQ(FromUploaderList, 0);
        EXPECT_EQ(QueuePos, 1);
    }

    // Each row's uploader id is the catalogue's.
    static void ExpectUploaderIds()
    {
        for (int k = 1; k <= SongList.RowCount(); ++k) {
            const FakeSong* song =
                FakeCatalogue::Shared().Song(std::stoll(SongList.GetCellText(k, SongColumn::SongId)));
            ASSERT_NE(song, nullptr);
            // For channel rows this id came only from "user.id", and for chart rows only from
            // "user_id".
            EXPECT_EQ(SongList.GetRowData(k), song->userId) << k;
        }
    }
};

} // namespace

TEST_F(UploaderSongsTest, ViewListsEveryPageUntilAnEmptyOneAndPlaysOnThroughIt)
{
    const std::string newcomer = std::to_string(FakeCatalogue::NewcomerId);
    // The row integer NewcomerId makes the view ask for that uploader, who has 21 songs in the
    // catalogue.
    AppendSongRow(SongList, SongRow{"x", "1", "song", "小满", "230001", FakeCatalogue::NewcomerId});
    SongList.SelectedRow(1);

    // Logged out: the box, and nothing else.
    LoggedIn = 0;
    {
        MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
        // The box is answered by MessageBoxAnswer, and its scope ends before the request count is
        // checked.
        ToggleUploaderView();
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(answer.Text(), QStringLiteral("请先登陆!!"));
    }
    EXPECT_EQ(host.fake.CountRequests("/user/sound"), 0);
    EXPECT_EQ(SongList.RowCount(), 1);
    EXPECT_EQ(SongListMenu.ItemText(3), "查看");
    EXPECT_EQ(FromUploaderList, 0);

    // Pages of 10, 10 and 1 song, then an empty page that ends the chain.
    LoggedIn = 1;
    ChooseThirdItem();
    EXPECT_EQ(SongListMenu.ItemText(3), "返回");
    ASSERT_TRUE(WaitUntil([] { return SongList.RowCount() == 21 && ItemsEnabled(); }, 8000));
    std::vector<std::string> targets;
    for (const FakeRequest& request : host.fake.RequestsTo("/user/sound"))
        targets.push_back(request.target);
    std::vector<std::string> expected;
    // Pages 1 to 4 hold 10, 10, 1 and 0 songs, and the empty fourth page ends the chain, which
    // leaves UploaderPage at 4.
    for (int page = 1; page <= 4; ++page)
        expected.push_back("/user/sound?user_id=" + newcomer + "&order=new&page=" + std::to_string(page));
    EXPECT_EQ(targets, expected);
    EXPECT_EQ(UploaderPage, 4);
    const auto songs = FakeCatalogue::Shared().SongsOf(FakeCatalogue::NewcomerId);
    ASSERT_EQ(SongList.RowCount(), 21);
    for (int k = 1; k <= 21; ++k) {
        const SongRow row = ReadSongRow(SongList, k);
        EXPECT_EQ(row.number, std::to_string(k));
        EXPECT_EQ(row.songId, std::to_string(songs[static_cast<std::size_t>(k - 1)]->id));
        EXPECT_EQ(row.uploader, "小满");
        // Each row keeps the uploader name and id of the row the view was opened from.
        EXPECT_EQ(row.data, FakeCatalogue::NewcomerId);
    }

    // A double-click plays the row; at its end the player goes on with the next row of the view
    // (continuous play, as the station the view was opened from left it).
    PlayMode = 1;
    // Row 20 is chosen so that the next row, 21, is the view's last.
    SongList.SelectedRow(20);
    PlayFromSongList();
    EXPECT_TRUE(WaitUntil([&] { return Audio.IsActive(StreamHandle) == 1; }, 8000));
    EXPECT_EQ(CurrentSoundId.Get(), std::to_string(songs[19]->id));
    // The timer and the player thread are stopped so that PlayerTick runs only when the test calls
    // it, against the replaced stream.
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    KillThread(PlayerThread.Get());
    Audio.FreeStream(StreamHandle);
    StreamHandle = Audio.CreateStream({}, {}, host.MediaUrl(FakeMediaFile::Tone10s)); // one that has ended
    PlayerTick();
    // The tick has moved the queue to the row after 20, but the next song starts only when a
    // posted step runs.
    EXPECT_EQ(QueuePos, 21);
    const std::string next = std::to_string(songs[20]->id);
    EXPECT_TRUE(WaitUntil([&] { return CurrentSoundId.Get() == next; }, 2000)) // a posted step later
        << CurrentSoundId.Get();
    EXPECT_TRUE(WaitUntil([&] { return Audio.IsActive(StreamHandle) == 1 && SongList.SelectedRow() == 21; }, 8000));
}

TEST_F(UploaderSongsTest, ReturnRebuildsTheChannelInPlayOrderAndDropsLatePages)
{
    StartChannel();
    const std::vector<std::string> channel = Rows();
    ExpectUploaderIds();

    View(3);
    Return();
    EXPECT_EQ(Rows(), channel);
    EXPECT_EQ(SongListMenu.ItemState(2), 0);

    // "返回" while the view's second page is on the way: that page is dropped and no third one asked for.
    host.fake.SetFailure("/user/sound", FakeFailure::Slow, 800);
    const int asked = host.fake.CountRequests("/user/sound");
    SongList.SelectedRow(3);
    ToggleUploaderView();
    ASSERT_TRUE(host.fake.WaitForRequests("/user/sound", asked + 2, 8000));
    Return();
    // 1500 ms is longer than the 800 ms delay, so page 2's late reply arrives within this pump and
    // must change nothing or ask for page 3.
    PumpFor(1500);
    EXPECT_EQ(Rows(), channel);
    EXPECT_EQ(host.fake.CountRequests("/user/sound"), asked + 2);
    // Later views load at normal speed again.
    host.fake.ClearFailures();

    // "刷新" in a view starts the station again, whose list closes the view.
    View(3);
    const int loads = host.fake.CountRequests("/channel/free-listen");
    // Restarting the station costs exactly one more /channel/free-listen load.
    RefreshSongList();
    ASSERT_TRUE(WaitUntil(
        [&] { return FromUploaderList == 0 && SongList.RowCount() == static_cast<int>(host.channel->songs.size()); },
        8000));
    EXPECT_EQ(host.fake.CountRequests("/channel/free-listen"), loads + 1);
    EXPECT_EQ(SongListMenu.ItemText(3), "查看");

    // A play list that is not whole (a start clears the reply, keeps the order) rebuilds nothing.
    View(3);
    // With the stored reply emptied, "返回" has nothing to rebuild from, and the list is left with
    // no rows.
    SetListJson({});
    Return();
    EXPECT_EQ(SongList.RowCount(), 0);
}

TEST_F(UploaderSongsTest, ReturnRebuildsAChartWithItsUploaderIds)
{
    StationSlot = 1;
    StartHotRanking(ChartPeriod::Daily);
    const auto chart = FakeCatalogue::Shared().Chart("daily", 30);
    // The wait also requires the chart's first song to be playing, so the chart is both listed and
    // started before the view opens.
    ASSERT_TRUE(WaitUntil(
        [&] { return SongList.RowCount() == 30 && CurrentSoundId.Get() == std::to_string(chart.front()->id); }, 8000));
    const std::vector<std::string> rows = Rows();
    ExpectUploaderIds();

    View(2);
    Return();
    EXPECT_EQ(Rows(), rows);
}

TEST_F(UploaderSongsTest, PagesWithoutEndStopAtTheRowLimit)
{
    // Every page brings 1000 songs and none is ever empty, so only the 5000-row limit can end the
    // chain.
    host.fake.Route("GET", "/user/sound", [](const FakeRequest& request, FakeReply& reply) {
        const auto& all = FakeCatalogue::Shared().Songs();
        std::vector<const FakeSong*> songs;
        for (std::size_t i = 0; i < 1000; ++i)
            songs.push_back(&all[i % all.size()]);
        ReplyJson(reply, {{"state", 1}, {"result", {{"data", FakeSongArray(request, songs)}}}});
    });
    // The route ignores the uploader id, so 5001 needs no catalogue entry.
    AppendSongRow(SongList, SongRow{"x", "1", "song", "u", "230001", 5001});
    SongList.SelectedRow(1);
    ToggleUploaderView();
    ASSERT_TRUE(WaitUntil([] { return SongList.RowCount() == 5000 && ItemsEnabled(); }, 20000));
    // The pump gives a sixth request time to appear; the count must stay at 5.
    PumpFor(300);
    EXPECT_EQ(SongList.RowCount(), 5000);
    EXPECT_EQ(host.fake.CountRequests("/user/sound"), 5);
}
