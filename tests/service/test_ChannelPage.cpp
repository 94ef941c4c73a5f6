#include "service/ChannelPage.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/toolkit/host/ToolkitWindow.h"
#include "common/HttpRequest.h"
#include "common/RoundPictures.h"
#include "playback/PlayState.h"
#include "service/ChannelTiles.h"
#include "service/ListPageControls.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/EventGapWatch.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeCatalogueJson.h"
#include "tools/fake-service/FakeMedia.h"

namespace {

// Channel pages of a chosen size: page p holds ChannelsOnPage[p] channels, taken round from
// the catalogue; every other script request gets an empty answer.
std::atomic<int> ChannelsOnPage[5];
// Channel requests still to answer with an HTML error page.
std::atomic<int> FailingChannelRequests{0};
// Channel requests still to answer at 20 bytes a second.
std::atomic<int> TricklingChannelRequests{0};
// Whether the first channel's picture trickles in at 20 bytes a second.
std::atomic<bool> FirstPictureTrickles{false};
// Above 0: the round of costly tile pictures, every tile's picture at /hostile/<round>/<n>.
std::atomic<int> HostileRound{0};
// When the last channel request arrived, and when the one before it did (steady clock, ms).
std::atomic<long long> LastChannelRequestMs{0};
std::atomic<long long> PreviousChannelRequestMs{0};

void ScriptWithPages(const FakeRequest& request, FakeReply& reply)
{
    if (request.Param("do") != "channel") {
        reply.Content("", "text/html");
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    PreviousChannelRequestMs =
        LastChannelRequestMs.exchange(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    if (FailingChannelRequests.fetch_sub(1) > 0) {
        reply.Content("<html>502</html>", "text/html");
        return;
    }
    const int page = static_cast<int>(FakeIdParam(request.Param("page")));
    const auto all = FakeCatalogue::Shared().ChannelPage(1);
    nlohmann::json data = nlohmann::json::array();
    const int count = page >= 0 && page < 5 ? ChannelsOnPage[page].load() : 0;
    for (int i = 0; i < count; ++i) {
        const FakeChannel* channel = all[i % all.size()];
        data.push_back({{"id", channel->id + 1000 * i},
                        {"name", channel->name + std::to_string(i + 1)},
                        {"pic_100", HostileRound > 0 ? FakeBaseUrl(request) + "/hostile/" +
                                                           std::to_string(HostileRound) + "/" + std::to_string(i)
                                    : i == 0 && FirstPictureTrickles ? FakeBaseUrl(request) + "/trickle.png"
                                                                     : FakePictureUrl(request, channel->picture)}});
    }
    ReplyJson(reply, {{"state", 1}, {"result", {{"page", page}, {"data", data}}}});
    if (TricklingChannelRequests.fetch_sub(1) > 0)
        reply.throttleBytesPerSecond = 20;
}

class ChannelPageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(m_fake), 0);
        m_fake.Route("POST", "/lumo.php", ScriptWithPages);
    }
    void TearDown() override
    {
        HostileRound = 0;
        m_fake.Stop();
    }

    // Builds the window, whose start loads page 1, and waits for the tiles to be laid out.
    void StartWithFirstPage(int channels)
    {
        ChannelsOnPage[1] = channels;
        BindTestMainWindow();
        BuildMainWindow();
        ASSERT_TRUE(WaitUntil([] { return PrevPageLabel.Visible() && NextPageButton.Visible(); }));
        ASSERT_TRUE(WaitUntil([&] { return channels == 0 || TileCount() == std::min(channels, 10); }));
    }

    static int TileCount()
    {
        int n = 0;
        for (int i = 1; i <= 10; ++i)
            n += ChannelTiles[i].GetHandle() != 0 && ChannelTileLabels[i].GetHandle() != 0;
        return n;
    }

    std::vector<FakeRequest> ChannelRequestLog()
    {
        std::vector<FakeRequest> pages;
        for (FakeRequest& request : m_fake.RequestsTo("/lumo.php"))
            if (request.Param("do") == "channel")
                pages.push_back(std::move(request));
        return pages;
    }
    int ChannelRequests() { return static_cast<int>(ChannelRequestLog().size()); }

    // Loads the page again with every tile's picture these bytes, and waits until every picture
    // has come and been decoded or refused, and the tiles have painted with what they have.
    void LoadPageOfPicture(const std::string& bytes)
    {
        m_fake.Route("GET", "/hostile/*",
                     [bytes](const FakeRequest&, FakeReply& reply) { reply.Content(bytes, "image/png"); });
        const int round = ++HostileRound;
        const std::string prefix = "/hostile/" + std::to_string(round) + "/";
        // Counted as they arrive: the window's thread takes no lock of the fake while it waits.
        auto fetched = std::make_shared<std::atomic<int>>(0);
        m_fake.SetRequestObserver([fetched, prefix](const FakeRequest& request) {
            if (request.path.rfind(prefix, 0) == 0)
                ++*fetched;
        });
        const auto settled = [&] {
            if (*fetched < 10 || HttpRequestsInFlight() > 0)
                return false;
            for (int n = 1; n <= 10; ++n)
                if (ChannelTiles[n].DecodePending())
                    return false;
            return true;
        };
        StartThread(LoadChannelPage);
        EXPECT_TRUE(WaitUntil(settled, 60000)) << "the pictures did not settle";
        PumpFor(300);
        m_fake.SetRequestObserver({});
    }

    FakeService m_fake;
};

struct GridCase
{
    int channels;
    int windowHeight;
    int panelTop;
};

} // namespace

TEST_F(ChannelPageTest, LaysOutTilesLabelsWindowAndPanelForEachPageSize)
{
    const int channels[] = {3, 5, 10, 12};
    for (int i = 1; i < 4; ++i)
        ChannelsOnPage[i + 1] = channels[i];
    StartWithFirstPage(channels[0]);

    const GridCase cases[] = {{3, 450, 380}, {5, 450, 380}, {10, 450, 380}, {12, 450, 380}};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE("channels " + std::to_string(cases[c].channels));
        if (c > 0) {
            NextChannelPage();
            ASSERT_TRUE(
                WaitUntil([&] { return NextPageButton.Visible() && TileCount() == std::min(cases[c].channels, 10); }));
        }
        const int shown = std::min(cases[c].channels, 10);
        for (int n = 1; n <= shown; ++n) {
            const int left = 20 + 90 * ((n - 1) % 4);
            const int top = 65 + 90 * ((n - 1) / 4);
            EXPECT_EQ(ChannelTiles[n].Left(), left) << n;
            EXPECT_EQ(ChannelTiles[n].Top(), top) << n;
            EXPECT_EQ(ChannelTiles[n].Width(), 60);
            EXPECT_EQ(ChannelTileLabels[n].Left(), left - 3);
            EXPECT_EQ(ChannelTileLabels[n].Top(), top + 40);
            EXPECT_EQ(ChannelTileLabels[n].Width(), 66);
            EXPECT_EQ(ChannelTileLabels[n].Height(), 60);
            const std::string name = ChannelTileLabels[n].Text();
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(ChannelTiles[n].Tips(), name);
            EXPECT_EQ(ChannelTileLabels[n].Tips(), name);
            EXPECT_FALSE(ChannelTiles[n].Flags().empty());
            EXPECT_TRUE(WaitUntil([n] { return ChannelTiles[n].HasRoundImage(); })) << n;
        }
        for (int n = shown + 1; n <= 10; ++n)
            EXPECT_EQ(ChannelTiles[n].GetHandle(), 0) << "tile " << n << " of the last page is gone";
        EXPECT_EQ(MainWindow.Height(), cases[c].windowHeight);
        EXPECT_EQ(PlayerPanel.Top(), cases[c].panelTop);
        EXPECT_EQ(PlayerPanel.Width(), 380);
        EXPECT_EQ(PlayerPanel.Height(), 70);
        EXPECT_EQ(ChannelPage, c + 1);
        EXPECT_EQ(TitleLabel.Text(), "「lumo流萤」");
        EXPECT_EQ(StatusLabel.Text(), "颠覆你的听觉体验");
    }
}

TEST_F(ChannelPageTest, PagingNeverAsksForPageZero)
{
    ChannelsOnPage[2] = 5;
    StartWithFirstPage(4);
    EXPECT_TRUE(PrevPageButton.Disable());

    // "上一页" on page 1 asks for nothing.
    const int before = ChannelRequests();
    PreviousChannelPage();
    PumpFor(200);
    EXPECT_EQ(ChannelRequests(), before);
    EXPECT_EQ(ChannelPage, 1);
    EXPECT_TRUE(PrevPageButton.Visible());

    // Page 2 enables it; one page past the end (page 3 is empty) falls back to page 2.
    NextChannelPage();
    EXPECT_FALSE(PrevPageButton.Visible());
    ASSERT_TRUE(WaitUntil([] { return NextPageButton.Visible() && ChannelTileLabels[5].GetHandle() != 0; }));
    EXPECT_FALSE(PrevPageButton.Disable());
    NextChannelPage();
    ASSERT_TRUE(WaitUntil([] { return NextPageButton.Visible(); }));
    EXPECT_EQ(ChannelPage, 2);
    EXPECT_EQ(TileCount(), 5) << "the tiles of the page on show stay";
    EXPECT_FALSE(PrevPageButton.Disable());

    // Back to page 1 disables it again.
    PreviousChannelPage();
    ASSERT_TRUE(WaitUntil([] { return NextPageButton.Visible() && TileCount() == 4; }));
    EXPECT_EQ(ChannelPage, 1);
    EXPECT_TRUE(PrevPageButton.Disable());
    for (const FakeRequest& request : ChannelRequestLog())
        EXPECT_NE(request.Param("page"), "0");
}

TEST_F(ChannelPageTest, EmptyFirstPageShowsPagingAndNextAsksPageOneAgain)
{
    StartWithFirstPage(0);
    ASSERT_TRUE(WaitUntil([] { return ChannelPage == 0; }));
    EXPECT_EQ(TileCount(), 0);
    EXPECT_TRUE(PrevPageButton.Disable());

    ChannelsOnPage[1] = 2;
    NextChannelPage();
    ASSERT_TRUE(WaitUntil([] { return TileCount() == 2 && NextPageButton.Visible(); }));
    EXPECT_EQ(ChannelPage, 1);
    EXPECT_TRUE(PrevPageButton.Disable());
    EXPECT_EQ(ChannelRequestLog().back().Param("page"), "1");
    // The first page placed the panel even with a single row.
    EXPECT_EQ(MainWindow.Height(), 450);
    EXPECT_EQ(PlayerPanel.Top(), 380);
    EXPECT_EQ(PlayerPanel.Width(), 380);
}

TEST_F(ChannelPageTest, FailedPageRetriesAfterTwoSecondsAndRestoresThePlayerBar)
{
    ChannelsOnPage[1] = 6;
    CurrentSoundId.Set("1234");
    FailingChannelRequests = 1;
    BindTestMainWindow();
    BuildMainWindow();
    InfoTitleLabel.Text("某首歌");
    InfoUploaderLabel.Flags("某用户");

    ASSERT_TRUE(WaitUntil([] { return StatusLabel.Text() == "重试中..."; }));
    EXPECT_EQ(TitleLabel.Text(), "获取数据失败");
    EXPECT_EQ(TitleLabel.Tips(), "获取数据失败");
    EXPECT_EQ(StatusLabel.Tips(), "重试中...");
    EXPECT_EQ(MainWindow.Height(), 415);
    EXPECT_EQ(PlayerPanel.Top(), 345);
    EXPECT_EQ(PlayerPanel.Width(), 380);

    ASSERT_TRUE(WaitUntil([&] { return ChannelRequests() >= 2; }, 6000));
    EXPECT_GE(LastChannelRequestMs - PreviousChannelRequestMs, 2000);
    ASSERT_TRUE(WaitUntil([] { return TileCount() == 6; }));
    ASSERT_TRUE(WaitUntil([] { return TitleLabel.Text() == "某首歌"; }));
    EXPECT_EQ(StatusLabel.Text(), "某用户");
    EXPECT_EQ(StatusLabel.Tips(), "某用户");
    EXPECT_EQ(MainWindow.Height(), 450);
    EXPECT_EQ(PlayerPanel.Top(), 380);
}

TEST_F(ChannelPageTest, TilesAreBoundAsTheyAreMadeAndASlowPictureHoldsUpNothing)
{
    FirstPictureTrickles = true;
    m_fake.Route("GET", "/trickle.png", [](const FakeRequest&, FakeReply& reply) {
        reply.Content(ReadMediaFile(FakeMediaFile::CoverPng), "image/png");
        reply.throttleBytesPerSecond = 20;
    });
    StartWithFirstPage(5);
    for (int n = 2; n <= 5; ++n)
        EXPECT_TRUE(WaitUntil([n] { return ChannelTiles[n].HasRoundImage(); })) << n;
    EXPECT_EQ(m_fake.CountRequests("/trickle.png"), 1);
    EXPECT_FALSE(ChannelTiles[1].HasRoundImage());

    // The tile whose picture is still on its way already answers a click.
    MainWindow.Show();
    ClickControl(ChannelTiles[1]);
    EXPECT_TRUE(WaitUntil([] { return StationSlot == 1; }));
}

TEST_F(ChannelPageTest, AChannelReplyThatTricklesEndsAtItsDeadlineInTheRetry)
{
    HttpLimits limits = CurrentHttpLimits();
    limits.replyDeadlineMs = 1000;
    SetHttpLimits(limits);
    ChannelsOnPage[1] = 2;
    TricklingChannelRequests = 1;
    BindTestMainWindow();
    BuildMainWindow();
    ASSERT_TRUE(WaitUntil([] { return StatusLabel.Text() == "重试中..."; }, 8000));
    EXPECT_EQ(TitleLabel.Text(), "获取数据失败");
    ASSERT_TRUE(WaitUntil([] { return TileCount() == 2; }, 8000));
    EXPECT_EQ(ChannelRequests(), 2);
}

// Ten tiles at a time of each costly picture a service has sent: neither a paint nor any other
// step of the window waits for their decodes, and the decodes take a few tens of megabytes, not
// hundreds. (Measured in the window's own time: a busy machine's delays do not count.)
TEST_F(ChannelPageTest, TenTilesOfACostlyPictureNeitherHoldUpTheWindowNorTakeMuchMemory)
{
    StartWithFirstPage(10);
    for (const HostilePicture& hostile : HostilePictures) {
        SCOPED_TRACE(hostile.name);
        const std::string bytes = hostile.bytes();
        const EventGapWatch gaps;
        const long growth = PeakGrowthMb([&] { LoadPageOfPicture(bytes); });
        EXPECT_LT(gaps.LongestRunMs(), EventGapWatch::MostRunMs)
            << "ms of work on the window's thread without an event";
        EXPECT_LT(gaps.LongestGapMs(), EventGapWatch::BoundMs) << "ms without an event";
        EXPECT_LT(growth, UnderAddressSanitizer ? 400 : 150) << "MB";
    }
}

// Pictures whose headers say they are small and cheap, whose files hold the cost (text chunks
// that inflate to hundreds of megabytes, a large picture inside an ICO of 16 x 16, a great many
// chunks): ten tiles of each, then a click on tile 1, which hands its bytes to the cover on the
// window's thread. No decode runs there, the window keeps answering, and the whole takes a few
// tens of megabytes. A fault here takes gigabytes, so the case runs in a child process under a bound.
TEST_F(ChannelPageTest, PicturesThatLookSmallAreJudgedByTheirFilesAndDecodedOffTheWindow)
{
    RunInBoundedChild(1024, [&] {
        StartWithFirstPage(10);
        MainWindow.Show();
        for (const HostilePicture& hostile : TextHeavyPictures) {
            SCOPED_TRACE(hostile.name);
            const std::string bytes = hostile.bytes();
            ASSERT_TRUE(WaitUntil([] { return StationIdle == 1; }, 10000));
            const int madeOnWindow = RoundPicturesMadeOnUiThread();
            const EventGapWatch gaps;
            const long growth = PeakGrowthMb([&] {
                LoadPageOfPicture(bytes);
                ClickControl(ChannelTiles[1]);
                // Until the cover has decoded the tile's bytes, or the station's first song has given it
                // its own cover meanwhile (a busy machine may hold the decode that long).
                EXPECT_TRUE(WaitUntil([&] { return CoverImage.Shows(bytes); })) << "the cover did not take the tile's";
                EXPECT_TRUE(WaitUntil([&] { return !CoverImage.Shows(bytes) || !CoverImage.DecodePending(); }))
                    << "the cover did not settle";
                PumpFor(300);
            });
            EXPECT_EQ(RoundPicturesMadeOnUiThread(), madeOnWindow) << "pictures decoded on the window's thread";
            EXPECT_LT(gaps.LongestRunMs(), EventGapWatch::MostRunMs)
                << "ms of work on the window's thread without an event";
            EXPECT_LT(gaps.LongestGapMs(), EventGapWatch::BoundMs) << "ms without an event";
            EXPECT_LT(growth, UnderAddressSanitizer ? 400 : 64) << "MB";
        }
    });
}
