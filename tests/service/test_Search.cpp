#include "service/Search.h"

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <algorithm>

#include <gtest/gtest.h>

#include "common/Cookies.h"
#include "common/Utf8ToGbkText.h"
#include "platform/toolkit/controls/ThunderButton.h"
#include "service/AccountCookies.h"
#include "service/AccountState.h"
#include "service/ListPageControls.h"
#include "service/ListPageViews.h"
#include "service/MusicApiRequests.h"
#include "service/SongRow.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/ShownBoxTitled.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeCatalogueJson.h"

namespace {

// The fake's songs whose names hold 晚风: 28, so pages of 10, 10 and 8.
const char* const EveningWind = reinterpret_cast<const char*>(u8"晚风");

struct SearchTest : ::testing::Test
{
    FakeService fake;

    // The search row as a logged-in listener sees it.
    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(fake), 0);
        ShowTestMainWindow();
        ASSERT_FALSE(RequestLogin("13800000001", "lumo2015").empty());
        ASSERT_FALSE(ReadCookieText(LoginCookie).empty());
        LoggedIn = 1;
        ToggleListPage();
        ShowLikesView();
        ASSERT_TRUE(WaitUntil([] { return IsShown(SearchButton); }));
    }
    void TearDown() override { fake.Stop(); }

    // Clicks the button as the listener does and waits until its search has been answered.
    void Click(ThunderButton& button)
    {
        const int before = fake.CountRequests("/sound/search");
        Press(button);
        ASSERT_TRUE(
            WaitUntil([&] { return fake.CountRequests("/sound/search") == before + 1 && SearchButtonBack(); }, 20000));
    }

    // A click on the button once its host draws it in its enabled state.
    static void Press(ThunderButton& button)
    {
        ASSERT_TRUE(IsBuilt(button));
        ASSERT_TRUE(WaitUntil([&] { return Place(button).enabled == !button.Disable(); }));
        ClickControl(button);
    }

    static bool SearchButtonBack() { return !SearchButton.Disable() && Place(SearchButton).enabled; }

    void Search(const std::string& keyword)
    {
        SearchEdit.Text(keyword);
        Click(SearchButton);
    }

    // After a search for "Lullaby" (whose results offer "下一页"), a search for "晚风" whose
    // replies (this one and the next ones, `replies` in all) wait ms; returns once its request has arrived.
    void AskForASlowFirstPage(int ms, int replies)
    {
        Search("Lullaby");
        ASSERT_FALSE(MoreResultsButton.Disable());
        fake.SetFailure("/sound/search", FakeFailure::Slow, ms, 0, replies);
        SearchEdit.Text("晚风");
        Press(SearchButton);
        ASSERT_TRUE(fake.WaitForRequests("/sound/search", 2, 5000));
    }

    FakeRequest LastSearch() const
    {
        const auto requests = fake.RequestsTo("/sound/search");
        return requests.empty() ? FakeRequest{} : requests.back();
    }

    // The ids the likes list shows, top to bottom.
    static std::vector<std::string> ShownIds()
    {
        std::vector<std::string> ids;
        for (int row = 1; row <= LikesList.RowCount(); ++row)
            ids.push_back(LikesList.GetCellText(row, SongColumn::SongId));
        return ids;
    }

    // The ids of page p of the fake's results for a UTF-8 keyword.
    static std::vector<std::string> PageIds(const std::string& keyword, int page)
    {
        std::vector<std::string> ids;
        for (const FakeSong* song : FakePageOf(FakeCatalogue::Shared().Search(keyword), page, 10))
            ids.push_back(std::to_string(song->id));
        return ids;
    }
};

} // namespace

TEST_F(SearchTest, KeywordsGoOutAsPercentEncodedUtf8Bytes)
{
    // The fake refuses the empty keyword with a box.
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    const struct
    {
        const char* typed;
        const char* target;
    } cases[] = {
        {"a", "/sound/search?keyword=%61&page=1"},
        {"爱", "/sound/search?keyword=%E7%88%B1&page=1"},
        {"a b&c", "/sound/search?keyword=%61%20%62%26%63&page=1"},
        {"", "/sound/search?keyword=&page=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Search(c.typed);
        EXPECT_EQ(LastSearch().target, c.target);
    }
    EXPECT_EQ(answer.Answered(), 1);
}

TEST_F(SearchTest, NextPageGoesOnWithTheKeywordOfTheLastSearchAfterTheEditWasFocused)
{
    // An empty keyword would be refused with a box: answered, so the test fails instead of waiting.
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    SearchEdit.Text("晚风");
    Click(SearchButton);
    EXPECT_EQ(LikesListShowsSearch, 1);
    EXPECT_FALSE(MoreResultsButton.Disable()) << "a page of ten may have a next one";
    ASSERT_EQ(ShownIds(), PageIds(EveningWind, 1));
    // Rows numbered from 1, "搜索" in place of the uploader, the row integer 0.
    const FakeSong* first = FakeCatalogue::Shared().Song(std::stoll(ShownIds().front()));
    const SongRow row = ReadSongRow(LikesList, 1);
    FakeRequest host;
    host.headers = {{"Host", "127.0.0.1:" + std::to_string(fake.Port())}};
    EXPECT_EQ(row.sourceUrl, FakeSongSourceUrl(host, *first));
    EXPECT_EQ(row.number, "1");
    EXPECT_EQ(row.name, Utf8ToGbkText(first->name));
    EXPECT_EQ(row.uploader, "搜索");
    EXPECT_EQ(row.data, 0);
    EXPECT_EQ(ReadSongRow(LikesList, 10).number, "10");

    // Every focus gain empties the edit, the keyword included; losing the focus brings no hint.
    MainWindow.Widget()->activateWindow();
    SearchEdit.SetFocus();
    ASSERT_TRUE(WaitUntil([] { return SearchEdit.Text().empty(); }));
    SearchEdit.KillFocus();
    PumpFor(50);
    EXPECT_EQ(SearchEdit.Text(), "");

    Click(MoreResultsButton);
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 2));
    EXPECT_FALSE(MoreResultsButton.Disable());
    Click(MoreResultsButton);
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 3));
    EXPECT_EQ(LikesList.RowCount(), 8);
    EXPECT_TRUE(MoreResultsButton.Disable()) << "the last page has fewer than ten";

    SearchEdit.Text("晚风");
    Click(SearchButton);
    std::vector<std::string> pages;
    for (const FakeRequest& request : fake.RequestsTo("/sound/search")) {
        EXPECT_EQ(request.Param("keyword"), EveningWind);
        pages.push_back(request.Param("page"));
    }
    EXPECT_EQ(pages, std::vector<std::string>({"1", "2", "3", "1"}));
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 1));
    EXPECT_EQ(answer.Answered(), 0);
}

TEST_F(SearchTest, NextPageIsOfferedFromTenResults)
{
    const struct
    {
        int results;
        bool nextOffered;
    } cases[] = {{10, true}, {9, false}, {0, false}, {6000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.results);
        fake.Route("GET", "/sound/search", [n = c.results](const FakeRequest& request, FakeReply& reply) {
            std::vector<const FakeSong*> songs;
            const auto& all = FakeCatalogue::Shared().Songs();
            for (int i = 0; i < n; ++i)
                songs.push_back(&all[static_cast<std::size_t>(i) % all.size()]);
            ReplyJson(reply, {{"state", "1"}, {"result", {{"data", FakeSongArray(request, songs)}}}});
        });
        Search("a");
        // A page may bring no more rows than any list the service fills.
        EXPECT_EQ(LikesList.RowCount(), std::min(c.results, MostServiceRows));
        EXPECT_EQ(!MoreResultsButton.Disable(), c.nextOffered);
    }
}

TEST_F(SearchTest, ARefusedSearchShowsTheMessageAndKeepsTheRows)
{
    Search("晚风");
    ASSERT_EQ(LikesList.RowCount(), 10);
    ASSERT_FALSE(MoreResultsButton.Disable());
    LikesListShowsSearch = 0; // as a reload of the likes leaves it

    // Without the session the fake refuses the search.
    StoreCookieText(LoginCookie, "");
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    Search("旧时光");
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Text(), QStringLiteral("请先登录"));
    EXPECT_EQ(answer.Buttons(), QStringList({QStringLiteral("确认")}));
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 1));
    EXPECT_TRUE(MoreResultsButton.Disable());
    EXPECT_EQ(LikesListShowsSearch, 0) << "only results that replaced the rows mark the list as a search";

    // A reply that does not parse changes nothing but gives the button back.
    fake.SetFailure("/sound/search", FakeFailure::Html);
    Search("晚风");
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 1));
    EXPECT_EQ(LikesListShowsSearch, 0);
}

// A second search starts while the first one's refusal box is still open: closing that box
// gives "搜索" back to no one, the second search's reply does.
TEST_F(SearchTest, ARefusalBoxClosedDuringANewerSearchLeavesTheButtonToIt)
{
    const std::string session = ReadCookieText(LoginCookie);
    StoreCookieText(LoginCookie, ""); // the fake refuses a search without the session
    SearchEdit.Text("旧时光");
    bool secondStarted = false;
    bool boxClosed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDialog* box = ShownBoxTitled(QStringLiteral("提示"));
        if (!box)
            return;
        if (!secondStarted) {
            // As the click would: the newer search, its reply two seconds away.
            secondStarted = true;
            StoreCookieText(LoginCookie, session);
            fake.SetFailure("/sound/search", FakeFailure::Slow, 2000, 0, 1);
            SearchEdit.Text("晚风");
            StartSearch();
        } else if (fake.CountRequests("/sound/search") == 2 && !boxClosed) {
            boxClosed = true;
            box->reject();
        }
    });
    watch.start(20);
    Press(SearchButton);
    ASSERT_TRUE(WaitUntil([&] { return boxClosed; }, 20000)) << "no refusal box, or no second search";
    watch.stop();
    bool backEarly = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const bool answered = ShownIds() == PageIds(EveningWind, 1);
            backEarly = backEarly || (!answered && !SearchButton.Disable());
            return answered && !SearchButton.Disable();
        },
        20000))
        << "the second search never gave the button back";
    EXPECT_FALSE(backEarly) << "\"搜索\" came back before the second search was answered";
    EXPECT_EQ(fake.CountRequests("/sound/search"), 2);
}

TEST_F(SearchTest, ALateReplyOfAnOlderSearchIsDropped)
{
    // The next search's first page is slow; "下一页" asks for its second page meanwhile.
    AskForASlowFirstPage(1500, 1);
    Click(MoreResultsButton);
    EXPECT_EQ(LastSearch().Param("page"), "2");
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 2));

    // The first page's reply arrives after the second page's.
    PumpFor(2500);
    EXPECT_EQ(ShownIds(), PageIds(EveningWind, 2));
    EXPECT_FALSE(MoreResultsButton.Disable());
    EXPECT_FALSE(SearchButton.Disable());
}

// The older reply comes while the newer search is still on its way: it changes nothing, and
// "搜索" and "下一页" stay off until the newer reply gives them back.
TEST_F(SearchTest, ALateReplyOfAnOlderSearchLeavesTheNewerOneRunning)
{
    // Both replies wait three seconds; "下一页" asks for the second page a second after the
    // first page was asked for.
    AskForASlowFirstPage(3000, 2);
    PumpFor(1000);
    QElapsedTimer clock;
    clock.start();
    Press(MoreResultsButton);
    ASSERT_TRUE(fake.WaitForRequests("/sound/search", 3, 5000));

    // The newer reply cannot come before three seconds: a button back sooner was given back by
    // the older one.
    bool olderShown = false;
    qint64 backAfter = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            olderShown = olderShown || ShownIds() == PageIds(EveningWind, 1);
            if (backAfter < 0 && (!SearchButton.Disable() || !MoreResultsButton.Disable()))
                backAfter = clock.elapsed();
            return !SearchButton.Disable() && ShownIds() == PageIds(EveningWind, 2);
        },
        20000));
    EXPECT_FALSE(olderShown) << "the older search's reply replaced the rows";
    EXPECT_GE(backAfter, 2900) << "a button came back before the newer search was answered";
    PumpFor(100);
    EXPECT_FALSE(SearchButton.Disable());
    EXPECT_FALSE(MoreResultsButton.Disable());
}
