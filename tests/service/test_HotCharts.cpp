#include "service/HotCharts.h"

#include "playback/Player.h"
#include "service/PlayById.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/PlayState.h"
#include "service/ListPageControls.h"
#include "service/SongRow.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "shell/MainWindowState.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/PlayerHost.h"
#include "tools/fake-service/FakeCatalogueJson.h"
#include "tools/fake-service/FakeMedia.h"

namespace {

// Chart requests still to answer with an HTML error page (-1: every one).
std::atomic<int> FailingChartRequests{0};

// The fake's chart, with "Lists" and "WEEKLY" in the first song's title and stream URL, after
// a number of failed requests.
void MarkedChart(const FakeRequest& request, FakeReply& reply)
{
    const int failing = FailingChartRequests;
    if (failing != 0) {
        if (failing > 0)
            --FailingChartRequests;
        reply.Content("<html>502</html>", "text/html");
        return;
    }
    const std::string period = request.Param("periods");
    nlohmann::json songs = FakeSongArray(request, FakeCatalogue::Shared().Chart(period, 30));
    songs[0]["name"] = "Lists of the WEEKLY daily";
    songs[0]["source"] = songs[0]["source"].get<std::string>() + "?lists=Weekly";
    ReplyJson(reply, {{"code", 0}, {"lists", {{period, songs}}}});
}

// The player's main window with its events wired and shown, so that its buttons take clicks.
struct ChartHost : PlayerHost
{
    ChartHost()
    {
        WireMainWindowEvents();
        MainWindow.Show();
    }
};

void Click(ThunderButton& button)
{
    ClickControl(button);
}

std::string IdOf(const FakeSong* song)
{
    return std::to_string(song->id);
}

// The song that plays comes to its end.
void EndTheSong(const PlayerHost& host)
{
    Audio.FreeStream(StreamHandle);
    StreamHandle = host.EndedStream();
}

bool IsCover(const FakeRequest& request)
{
    return request.path == MediaPath(FakeMediaFile::CoverJpg) || request.path == MediaPath(FakeMediaFile::CoverPng);
}

bool ChartPlays(const std::vector<const FakeSong*>& chart)
{
    return SongList.RowCount() == static_cast<int>(chart.size()) &&
           CurrentSoundId.Get() == std::to_string(chart.front()->id);
}

} // namespace

TEST(HotChartsTest, DailyChartFillsTheListInOrderAndPlaysItsFirstSong)
{
    ChartHost host;
    const auto chart = FakeCatalogue::Shared().Chart("daily", 30);
    ASSERT_EQ(chart.size(), 30u);
    HotRankMode = 0;
    Click(DailyHotButton);
    ASSERT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));

    for (int k = 1; k <= 30; ++k) {
        const SongRow row = ReadSongRow(SongList, k);
        EXPECT_EQ(row.number, std::to_string(k));
        EXPECT_EQ(row.songId, std::to_string(chart[k - 1]->id));
        EXPECT_EQ(row.data, chart[k - 1]->userId);
    }
    const SongRow first = ReadSongRow(SongList, 1);
    EXPECT_EQ(CurrentSourceUrl.Get(), first.sourceUrl);
    EXPECT_EQ(MainWindow.Title(), BaseCaption.Get() + "  -  " + first.name + " - 热门推荐");
    EXPECT_EQ(HotRankMode, 1);
    EXPECT_EQ(PlayMode, 1);
    EXPECT_EQ(ListReady, 1);
    EXPECT_EQ(QueuePos, 1);
    EXPECT_EQ(QueueOrder(), [] {
        std::vector<std::string> order;
        for (int i = 0; i < 30; ++i)
            order.push_back(std::to_string(i));
        return order;
    }());
    EXPECT_TRUE(WaitUntil([] { return !DailyHotButton.Disable(); }));
    EXPECT_FALSE(DownloadButton.Disable());
    EXPECT_EQ(host.fake.RequestsTo("/api/rank/sound-hot").front().target, "/api/rank/sound-hot?periods=daily&limit=30");
    // The first song's cover is its 100-pixel one, asked for between the chart and the song
    // details (which ask for theirs once the song opens; the channel tiles' come without a size).
    const std::vector<FakeRequest> requests = host.fake.Requests();
    auto at = std::find_if(requests.begin(), requests.end(),
                           [](const FakeRequest& r) { return r.path == "/api/rank/sound-hot"; });
    bool smallCover = false;
    for (; at != requests.end() && at->body.rfind("do=info", 0) != 0; ++at)
        smallCover = smallCover || (IsCover(*at) && at->query == "size=100");
    EXPECT_TRUE(smallCover);
}

// A cover that is slow to come holds back only its own song: another chart fills the list meanwhile.
TEST(HotChartsTest, ASlowCoverDoesNotHoldAnotherChartsList)
{
    ChartHost host;
    for (std::string_view file : {FakeMediaFile::CoverJpg, FakeMediaFile::CoverPng})
        host.fake.SetFailure(MediaPath(file), FakeFailure::Slow, 60000);
    Click(DailyHotButton);
    // The chart's own cover (the tiles' come without a size).
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<FakeRequest> requests = host.fake.Requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const FakeRequest& r) { return IsCover(r) && r.query == "size=100"; });
        },
        8000));
    const auto weekly = FakeCatalogue::Shared().Chart("weekly", 50);
    Click(WeeklyHotButton);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return SongList.RowCount() == static_cast<int>(weekly.size()) &&
                   ReadSongRow(SongList, 1).songId == IdOf(weekly.front());
        },
        8000))
        << SongList.RowCount() << " rows, the first " << ReadSongRow(SongList, 1).songId;
}

// Only the reply's keys are renamed: titles and stream URLs holding the words stay as sent.
TEST(HotChartsTest, WordsOfTheKeysInTitlesAndUrlsStayAsSent)
{
    ChartHost host;
    host.fake.Route("GET", "/api/rank/sound-hot", MarkedChart);
    const auto chart = FakeCatalogue::Shared().Chart("weekly", 30);
    Click(WeeklyHotButton);
    ASSERT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));
    const SongRow first = ReadSongRow(SongList, 1);
    EXPECT_EQ(first.name, "Lists of the WEEKLY daily");
    EXPECT_NE(first.sourceUrl.find("?lists=Weekly"), std::string::npos) << first.sourceUrl;
    EXPECT_EQ(CurrentSourceUrl.Get(), first.sourceUrl);
    EXPECT_EQ(TitleLabel.Text(), "Lists of the WEEKLY daily");
}

// A chart that failed three times is asked for again, its button disabled meanwhile, and loads.
TEST(HotChartsTest, FailedChartIsRetriedUntilItLoads)
{
    ChartHost host;
    FailingChartRequests = 3;
    host.fake.Route("GET", "/api/rank/sound-hot", MarkedChart);
    const auto chart = FakeCatalogue::Shared().Chart("monthly", 30);
    Click(MonthlyHotButton);
    ASSERT_TRUE(WaitUntil([] { return FailingChartRequests == 0; }, 8000));
    EXPECT_TRUE(MonthlyHotButton.Disable());
    ASSERT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));
    EXPECT_EQ(host.fake.RequestsTo("/api/rank/sound-hot").size(), 4u);
    EXPECT_TRUE(WaitUntil([] { return !MonthlyHotButton.Disable(); }));
}

// A chart that never loads stops trying once another chart is chosen, and its button comes back.
TEST(HotChartsTest, AnotherChartEndsTheRetriesOfAFailingOne)
{
    ChartHost host;
    FailingChartRequests = -1;
    host.fake.Route("GET", "/api/rank/sound-hot", MarkedChart);
    Click(DailyHotButton);
    ASSERT_TRUE(WaitUntil([&] { return host.fake.RequestsTo("/api/rank/sound-hot").size() >= 3; }, 8000));
    EXPECT_TRUE(DailyHotButton.Disable());
    EXPECT_EQ(ListReady, 0);

    FailingChartRequests = 0;
    const auto chart = FakeCatalogue::Shared().Chart("weekly", 30);
    Click(WeeklyHotButton);
    ASSERT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));
    EXPECT_TRUE(WaitUntil([] { return !DailyHotButton.Disable(); }));
    const std::size_t asked = host.fake.RequestsTo("/api/rank/sound-hot").size();
    PumpFor(500);
    EXPECT_EQ(host.fake.RequestsTo("/api/rank/sound-hot").size(), asked) << "the daily chart is still asked for";
}

// A chart that never loads gives up after three retries: the status line says so and the
// button can be clicked again.
TEST(HotChartsTest, AChartThatKeepsFailingGivesUpAfterThreeRetries)
{
    ChartHost host;
    FailingChartRequests = -1;
    host.fake.Route("GET", "/api/rank/sound-hot", MarkedChart);
    Click(DailyHotButton);
    ASSERT_TRUE(WaitUntil([] { return StatusLabel.Text() == "获取数据失败"; }, 10000)) << StatusLabel.Text();
    EXPECT_FALSE(DailyHotButton.Disable());
    EXPECT_EQ(ListReady, 0);
    EXPECT_EQ(host.fake.RequestsTo("/api/rank/sound-hot").size(), 4u);
    PumpFor(1500);
    EXPECT_EQ(host.fake.RequestsTo("/api/rank/sound-hot").size(), 4u) << "asked for after giving up";

    FailingChartRequests = 0;
    const auto chart = FakeCatalogue::Shared().Chart("daily", 30);
    Click(DailyHotButton);
    EXPECT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));
}

// While the chart's last row plays the tick wraps the position, so that row 1 follows it; the
// next command on the last row opens row 1 too.
TEST(HotChartsTest, TheChartWrapsAtItsLastRowInTheTickAndOnNext)
{
    ChartHost host;
    const auto chart = FakeCatalogue::Shared().Chart("daily", 30);
    Click(DailyHotButton);
    ASSERT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));
    ASSERT_TRUE(PlayerHost::PlaysWithoutTick(IdOf(chart[0])));

    const auto playTheLastRow = [&] {
        QueuePos = 29;
        EndTheSong(host);
        PlayerTick();
        EXPECT_EQ(QueuePos, 30);
        return PlayerHost::PlaysWithoutTick(IdOf(chart[29]));
    };
    ASSERT_TRUE(playTheLastRow());
    PlayerTick();
    EXPECT_EQ(QueuePos, 0) << "the last row plays: the position wraps";
    EndTheSong(host);
    PlayerTick();
    EXPECT_EQ(QueuePos, 1);
    ASSERT_TRUE(PlayerHost::PlaysWithoutTick(IdOf(chart[0])));
    EXPECT_EQ(HotRankMode, 1);

    ASSERT_TRUE(playTheLastRow());
    StartNextSongThread(); // "我要换歌" on the last row
    ASSERT_TRUE(PlayerHost::PlaysWithoutTick(IdOf(chart[0])));
    EXPECT_EQ(QueuePos, 1);
}

// A song played by its id during a chart, then "我要换歌": the chart goes on with its next row
// out of repeat mode, and that song is followed by the next one when it ends.
TEST(HotChartsTest, NextAfterASongPlayedByIdGoesOnThroughTheChart)
{
    ChartHost host;
    const auto chart = FakeCatalogue::Shared().Chart("daily", 30);
    Click(DailyHotButton);
    ASSERT_TRUE(WaitUntil([&] { return ChartPlays(chart); }, 8000));
    ASSERT_TRUE(PlayerHost::PlaysWithoutTick(IdOf(chart[0])));

    const FakeSong& byId = FakeCatalogue::Shared().Songs().back();
    SongIdEdit.Text(std::to_string(byId.id));
    OnPlayByIdClick();
    ASSERT_TRUE(PlayerHost::PlaysWithoutTick(std::to_string(byId.id)));
    EXPECT_EQ(PlayMode, 2);

    StartNextSongThread();
    ASSERT_TRUE(PlayerHost::PlaysWithoutTick(IdOf(chart[1])));
    EXPECT_EQ(PlayMode, 1);
    EXPECT_EQ(QueuePos, 2);
    EndTheSong(host);
    PlayerTick();
    EXPECT_TRUE(PlayerHost::PlaysWithoutTick(IdOf(chart[2]))) << "the chart's song repeated";
    EXPECT_EQ(QueuePos, 3);
}
