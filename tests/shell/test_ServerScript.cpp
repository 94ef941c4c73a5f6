#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include "common/JsonReader.h"
#include "common/NewObj.h"
#include "common/Threads.h"
#include "platform/toolkit/controls/Button.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/controls/ListBox.h"
#include "platform/toolkit/controls/SysButton.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "common/WindowTimers.h"
#include "service/ChannelTiles.h"
#include "service/ListPageControls.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/ServerScript.h"
#include "shell/Settings.h"
#include "shell/TimerNames.h"
#include "tests/support/ReportTip.h"
#include "tools/fake-service/FakeServerScript.h"
#include "shell/ServerScriptReplies.h"
#include "shell/ServerScriptUi.h"
#include "shell/ServerScriptWire.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/Wait.h"
#include "tests/support/Utf8Literal.h"

// Stands in for the desktop's browser: records what the program asks it to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
  public:
    QStringList opened;
  public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

namespace {

const char* const DesktopAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const char* const SongInfoAgent = "Mozilla/5.0 (compatible; MSIE 9.2; Windows NT 6.6)";

class ServerScriptWireTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_NE(StartFakeForAllHosts(fake), 0); }
    void TearDown() override { fake.Stop(); }

    FakeService fake;
};

TEST_F(ServerScriptWireTest, EveryScriptRequestGoesOutAsAFormPost)
{
    struct Row
    {
        std::function<void()> call;
        const char* body;
    };
    const std::vector<Row> rows = {
        {[] { RequestUpdateCheck(); }, "do=gx&bbh=3.6"},
        {[] { SendStartPing("inst-0001"); }, "do=dl&id=inst-0001"},
        {[] { RequestNewInstallId(); }, "do=new"},
        {[] { RequestServerStatus("inst-0001"); }, "do=xt&id=inst-0001"},
        {[] { RequestServerStatus(""); }, "do=xt&id="},
        {[] { RequestNotice(); }, "do=zt&bbh=3.6"},
        {[] { RequestChannelPage(2); }, "do=channel&page=2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        fake.ClearLog();
        row.call();
        const auto requests = fake.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/lumo.php");
        EXPECT_EQ(requests[0].body, row.body);
        EXPECT_EQ(requests[0].Header("User-Agent"), DesktopAgent);
        EXPECT_FALSE(requests[0].HasHeader("Cookie"));
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    }
    fake.ClearLog();
    SendStartPing("");
    EXPECT_EQ(fake.CountRequests(), 0) << "no ping without an installation id";
}

TEST_F(ServerScriptWireTest, SongInformationSplitsTheIdBetweenBodyAndCookie)
{
    const std::int64_t offset = std::stoll(TestSongIdOffset);
    // Every split is drawn anew; the script must restore the id from each of them.
    for (int i = 0; i < 20; ++i) {
        fake.ClearLog();
        JsonReader reply;
        ASSERT_TRUE(reply.Parse(RequestSongInfo("230001")));
        EXPECT_EQ(reply.GetText("state"), "1");
        EXPECT_EQ(reply.GetText("result.id"), "230001");
        EXPECT_FALSE(reply.GetText("result.source").empty());

        const FakeRequest request = fake.Requests().at(0);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/lumo.php");
        EXPECT_EQ(request.Header("User-Agent"), SongInfoAgent);
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        ASSERT_EQ(request.body.rfind("do=info&id=", 0), 0u) << request.body;
        const std::string cookie = request.Header("Cookie");
        ASSERT_EQ(cookie.rfind("key=", 0), 0u) << cookie;
        const std::int64_t first = std::stoll(request.body.substr(11));
        const std::int64_t key = std::stoll(cookie.substr(4));
        EXPECT_GE(first, 0);
        EXPECT_GE(key - offset, 1);
        EXPECT_EQ(first + key - offset, 230001);
    }

    // A client with another offset gets nothing from the script.
    setenv("LUMO_SONG_ID_OFFSET", "1", 1);
    JsonReader reply;
    ASSERT_TRUE(reply.Parse(RequestSongInfo("230001")));
    EXPECT_EQ(reply.GetText("state"), "0");
}

TEST_F(ServerScriptWireTest, SongIdsBelowOneOrNotDigitsSendNothing)
{
    for (const char* id : {"0", "00", "-5", "abc", "", "12 ", "99999999999999999999"})
        EXPECT_EQ(RequestSongInfo(id), "") << id;
    EXPECT_EQ(fake.CountRequests(), 0);
}

// The bodies of the script requests received so far, in order.
std::vector<std::string> ScriptBodies(const FakeService& fake)
{
    std::vector<std::string> bodies;
    for (const auto& request : fake.RequestsTo("/lumo.php"))
        bodies.push_back(request.body);
    return bodies;
}

class CheckForUpdateTest : public ServerScriptWireTest
{
  protected:
    void SetUp() override
    {
        ServerScriptWireTest::SetUp();
        window.show();
        MainHwnd = RegisterWindowHandle(&window);
    }

    QWidget window;
};

TEST_F(CheckForUpdateTest, FirstStartAsksForAnIdStoresItAndStartsTheHeartbeat)
{
    CheckForUpdate();
    ASSERT_TRUE(fake.WaitForRequests("/lumo.php", 4, 5000));
    EXPECT_EQ(ScriptBodies(fake),
              (std::vector<std::string>{"do=gx&bbh=3.6", "do=new", "do=xt&id=inst-0001", "do=zt&bbh=3.6"}));
    EXPECT_EQ(ReadSetting("uid", "none"), "inst-0001");
    EXPECT_EQ(InstallId(), "inst-0001");
    EXPECT_TRUE(WindowTimerRunning(MainHwnd, HeartbeatTimer));
    EXPECT_EQ(WindowTimerPeriod(MainHwnd, HeartbeatTimer), 120000);
}

TEST_F(CheckForUpdateTest, LaterStartPingsWithTheStoredId)
{
    WriteSetting("uid", "inst-0042");
    CheckForUpdate();
    ASSERT_TRUE(fake.WaitForRequests("/lumo.php", 4, 5000));
    EXPECT_EQ(ScriptBodies(fake),
              (std::vector<std::string>{"do=gx&bbh=3.6", "do=dl&id=inst-0042", "do=xt&id=inst-0042", "do=zt&bbh=3.6"}));
}

// The id is the reply without the blanks and line breaks around it, and only an id the script
// could have issued is kept.
TEST_F(CheckForUpdateTest, TheNewIdIsTheReplyWithoutTheBlanksAroundItAndOnlyAnIdIsKept)
{
    const struct
    {
        const char* reply;
        const char* id;
    } cases[] = {
        {"bb-42\r\n", "bb-42"}, {" \tbb-43 \n", "bb-43"}, {"\r\n", ""}, {"<html>busy</html>", ""}, {"bb 44", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        WriteSetting("uid", "");
        FakeScriptReplies replies;
        replies.newInstallId = c.reply;
        SetFakeScriptReplies(replies);
        fake.ClearLog();
        CheckForUpdate();
        ASSERT_TRUE(fake.WaitForRequests("/lumo.php", 4, 5000));
        EXPECT_EQ(ScriptBodies(fake).at(2), std::string("do=xt&id=") + c.id);
        EXPECT_EQ(ReadSetting("uid", "none"), c.id);
        EXPECT_EQ(InstallId(), c.id);
    }
}

// A main window with its caption buttons, as start-up makes it.
class ServerScriptShellTest : public ServerScriptWireTest
{
  protected:
    void SetUp() override
    {
        ServerScriptWireTest::SetUp();
        HostWindowOptions options;
        options.title = "LUMO流萤";
        MainHwnd = CreateHostWindow(options);
        WindowAttributes attributes;
        attributes.captionbtn = 471;
        MainWindow.BindWindow(MainHwnd, attributes);
        MainWindow.Show();
    }

    // Runs the routine on a worker, as the program does, and waits for its end.
    static bool RunOnWorker(void (*routine)())
    {
        const ThreadHandle worker = StartThread(routine);
        return WaitUntil([&] { return worker->Ended(); }, 8000);
    }

    void SetReplies(const std::string& update, const std::string& notice, const std::string& status)
    {
        FakeScriptReplies replies;
        replies.update = update;
        replies.notice = notice;
        replies.status = status;
        SetFakeScriptReplies(replies);
    }
};

TEST_F(ServerScriptShellTest, UpdateBoxOnlyForAThreePieceOfferAndOnlyWebUrlsOpen)
{
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "Open");
    struct Row
    {
        const char* reply;
        QString button;
        bool box;
        const char* opened; // nullptr: nothing opened
    };
    const Row rows[] = {
        {"1", QStringLiteral("更新版本"), false, nullptr},
        {"", QStringLiteral("更新版本"), false, nullptr},
        {"3.7,http://dl.example/lumo.zip", QStringLiteral("更新版本"), false, nullptr},
        {"3.7,http://dl.example/lumo.zip,fixes", QStringLiteral("更新版本"), true, "http://dl.example/lumo.zip"},
        {"3.7,https://dl.example/lumo.zip,fixes", QStringLiteral("下次再说"), true, nullptr},
        {"3.7,file:///etc/passwd,fixes", QStringLiteral("更新版本"), true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        browser.opened.clear();
        SetReplies(row.reply, "", "1,2,3,4,5,6");
        MessageBoxAnswer answer(QStringLiteral("检测到新版本"), row.button);
        ASSERT_TRUE(RunOnWorker(CheckForUpdate));
        EXPECT_EQ(answer.Answered(), row.box ? 1 : 0);
        if (row.box) {
            EXPECT_EQ(answer.Text(), QStringLiteral("当前版本:3.6\n最新版本:3.7\n更新内容:\nfixes"));
            EXPECT_EQ(answer.Buttons(), (QStringList{QStringLiteral("下次再说"), QStringLiteral("更新版本")}));
        }
        if (row.opened) {
            EXPECT_TRUE(WaitUntil([&] { return !browser.opened.isEmpty(); }, 2000));
            EXPECT_EQ(browser.opened, QStringList{QString::fromUtf8(row.opened)});
        } else {
            PumpFor(100);
            EXPECT_TRUE(browser.opened.isEmpty()) << browser.opened.join(QStringLiteral(" ")).toStdString();
        }
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(ServerScriptShellTest, StatusTooltipWithAndWithoutTheAdminCode)
{
    const std::string plain = "LUMO流萤 3.6\r\n在线人数:12\r\n启动次数:345";
    const std::string admin = "LUMO流萤 3.6\r\n在线人数:12\r\n今日最高:20\r\n昨日最高:30\r\n今日总量:400\r\n"
                              "启动次数:345\r\n总用户数:678";

    setenv("LUMO_ADMIN_CODE", "20151030", 1);
    WriteSetting("管理员", "20151029");
    ASSERT_TRUE(RunOnWorker(CheckForUpdate));
    EXPECT_TRUE(WaitUntil([&] { return ReportTip() == plain; })) << ReportTip();

    WriteSetting("管理员", "20151030");
    ASSERT_TRUE(RunOnWorker(CheckForUpdate));
    EXPECT_TRUE(WaitUntil([&] { return ReportTip() == admin; })) << ReportTip();

    // A reply of another shape leaves the tooltip; an empty one says the figures are missing.
    SetReplies("1", "", "12,345");
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    EXPECT_EQ(ReportTip(), admin);
    fake.SetFailure("/lumo.php", FakeFailure::EmptyBody);
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    EXPECT_EQ(ReportTip(), "LUMO流萤 3.6\r\n在线人数:获取失败\r\n启动次数:获取失败");
}

TEST_F(ServerScriptShellTest, ANoticeIsShownOnceAndOnlyAnIdThatWouldBreakTheListIsRefused)
{
    MessageBoxAnswer answer(QStringLiteral("公告"), QStringLiteral("确认"));
    SetReplies("1", Utf8(u8"2!@#qnmlgb7!@#qnmlgb今晚维护"), "1,2,3,4,5,6");

    // Notice 17 was shown on an earlier run; 7 is another notice.
    WriteSetting("信息编号", "17,");
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Text(), QStringLiteral("今晚维护"));
    EXPECT_EQ(answer.Buttons(), QStringList{QStringLiteral("确认")});
    EXPECT_EQ(ReadSetting("信息编号", ""), "17,7,");

    // The next heartbeat brings the same notice: not again.
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    EXPECT_EQ(answer.Answered(), 1);

    // Ids compare with ASCII letter case ignored, so they may hold letters; only an id that would
    // break the list or its settings line is no notice (one of 4.3 million digits once pushed the
    // settings past what can be read).
    const struct
    {
        std::string id;
        bool shown;
        std::string kept; // the id as the list keeps it
    } cases[] = {
        {"v2", true, "v2"},
        {"V2", false, ""}, // the same notice
        {"123456789012345678", true, "123456789012345678"},
        {std::string(64, 'x'), true, std::string(64, 'x')},
        {Utf8(u8"公告-3"), true, "公告-3"},
        {" v4 ", true, "v4"},
        {"a,b", false, ""},
        {"a\r\nb", false, ""},
        {"a\x01", false, ""},
        {std::string(65, 'y'), false, ""},
        {std::string(4300000, '8'), false, ""},
    };
    std::string list = "17,7,";
    int shown = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.substr(0, 70));
        SetReplies("1", "2!@#qnmlgb" + c.id + Utf8(u8"!@#qnmlgb别的"), "1,2,3,4,5,6");
        ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
        if (c.shown) {
            ++shown;
            list += c.kept + ",";
        }
        EXPECT_EQ(answer.Answered(), shown);
        EXPECT_EQ(ReadSetting("信息编号", ""), list);
    }
    // Kept by an earlier run in other letter case: not shown again.
    WriteSetting("信息编号", "17,X9,");
    SetReplies("1", Utf8(u8"2!@#qnmlgbx9!@#qnmlgb别的"), "1,2,3,4,5,6");
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    EXPECT_EQ(answer.Answered(), shown);
    EXPECT_EQ(ReadSetting("信息编号", ""), "17,X9,");
}

TEST_F(ServerScriptShellTest, ANoticeShownOnAnEarlierRunStaysHidden)
{
    MessageBoxAnswer answer(QStringLiteral("公告"), QStringLiteral("确认"));
    SetReplies("1", Utf8(u8"2!@#qnmlgb7!@#qnmlgb今晚维护"), "1,2,3,4,5,6");
    WriteSetting("信息编号", "3,7,");
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    PumpFor(100);
    EXPECT_EQ(answer.Answered(), 0);
    EXPECT_EQ(ReadSetting("信息编号", ""), "3,7,");
}

TEST_F(ServerScriptShellTest, RemoteShutDownDisablesTheControlsShowsTheBoxAndCloses)
{
    // Every control that starts a request or a song, made on the main window: the shut-down leaves
    // none of them usable while its box is up and the program ends.
    std::vector<BaseControl*> controls = {
        &NextSongButton,  &SongIdEdit,       &FetchByIdButton, &DownloadButton, &ListToggleButton, &DailyHotButton,
        &WeeklyHotButton, &MonthlyHotButton, &CollectionTab,   &SongListTab,    &LikesTab,         &CollectionList,
        &SongList,        &LikesList,        &SearchEdit,      &SearchButton,   &MoreResultsButton};
    for (int i = 1; i <= 10; ++i)
        controls.push_back(&ChannelTiles[i]);
    controls.push_back(&PrevPageButton);
    controls.push_back(&NextPageButton);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* control = controls[i];
        const int y = static_cast<int>(i) * 10;
        if (auto* list = dynamic_cast<ListBox*>(control))
            list->Create(MainWindow, 0, y, 50, 10);
        else if (auto* edit = dynamic_cast<Edit*>(control))
            edit->Create(MainWindow, 0, y, 50, 10);
        else if (auto* button = dynamic_cast<Button*>(control))
            button->Create(MainWindow, 0, y, 50, 10, "x");
        else if (auto* tile = dynamic_cast<NewObj*>(control))
            tile->Create(MainWindow, 60, y, 10, 10, "");
        ASSERT_NE(control->GetHandle(), 0) << i;
    }
    MessageBoxAnswer answer(QStringLiteral("sorry!!"), QStringLiteral("确认"));
    SetReplies("1", Utf8(u8"0!@#qnmlgb1!@#qnmlgb服务已停止"), "1,2,3,4,5,6");
    ASSERT_TRUE(RunOnWorker(RefreshServerStatus));
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Text(), QStringLiteral("服务已停止"));
    EXPECT_EQ(answer.Buttons(), QStringList{QStringLiteral("确认")});
    for (auto* control : controls)
        EXPECT_TRUE(control->Disable());
    EXPECT_TRUE(WaitUntil([] { return !IsWindow(MainHwnd); }, 3000)) << "the program ends";
}

TEST(SongIdSplit, DrawsTheSecondPartFromOneToTheId)
{
    EXPECT_FALSE(SplitSongId(0));
    EXPECT_FALSE(SplitSongId(-1));
    const auto one = SplitSongId(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, std::make_pair(std::int64_t{0}, std::int64_t{1}));
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < 50; ++i) {
        const auto parts = SplitSongId(big);
        ASSERT_TRUE(parts);
        EXPECT_GE(parts->second, 1);
        EXPECT_EQ(parts->first + parts->second, big);
    }
}

TEST(ServerScriptHost, UnconfiguredScriptIsNeverAsked)
{
    setenv("LUMO_SCRIPT_HOST", "", 1);
    EXPECT_EQ(ServerScriptUrl(), "");
    EXPECT_EQ(RequestUpdateCheck(), "");
    setenv("LUMO_SCRIPT_HOST", "127.0.0.1:8080", 1);
    EXPECT_EQ(ServerScriptUrl(), "http://127.0.0.1:8080/lumo.php");
    setenv("LUMO_SCRIPT_HOST", "evil.example/x?", 1);
    EXPECT_EQ(ServerScriptUrl(), "") << "a host that carries a path counts as not configured";
}

TEST(ServerScriptReplies, UpdateOfferOnlyForExactlyThreePieces)
{
    for (const char* reply : {"1", "", "3.7,http://dl.example/lumo.zip", "3.7", "<html><body>Error, try again, later",
                              "{\"state\":0,\"a\":1,\"b\":2}", "v3.7,http://dl.example/lumo.zip,fixes"})
        EXPECT_FALSE(ParseUpdateReply(reply)) << reply;
    const auto offer = ParseUpdateReply("3.7,http://dl.example/lumo.zip,fixes,more");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "3.7");
    EXPECT_EQ(offer->url, "http://dl.example/lumo.zip");
    EXPECT_EQ(offer->notes, "fixes") << "the limit drops what follows the third piece";
    EXPECT_EQ(UpdateBoxText(*offer), "当前版本:3.6\r\n最新版本:3.7\r\n更新内容:\r\nfixes");
}

TEST(ServerScriptReplies, OnlyAbsoluteWebUrlsGoToTheBrowser)
{
    for (const char* url : {"http://dl.example/lumo.zip", "HTTPS://dl.example/a?b=1", "http://dl.example:8080/a",
                            "http://dl.example/@lumo.zip", "http://dl.example?mail=a@b", "http://dl.example#@x"})
        EXPECT_TRUE(IsBrowserUrl(url)) << url;
    for (const char* url :
         {"file:///etc/passwd", "dl.example/lumo.zip", "javascript:alert(1)", "http://", "http:///x", "https://a b",
          "/lumo.zip", "", "http://user:password@dl.example/lumo.zip", "https://user@dl.example", "http://@dl.example/",
          "http://dl.example@evil.example/", "http://a:b@dl.example?x", "http://dl.example\\@evil.example/"})
        EXPECT_FALSE(IsBrowserUrl(url)) << url;
}

TEST(ServerScriptReplies, InstallIdsTheScriptCanHaveIssued)
{
    const std::vector<std::string> good = {"inst-0001", "a", "A_b-9", std::string(64, 'x')};
    for (const auto& id : good)
        EXPECT_TRUE(IsValidInstallId(id)) << id;
    const std::vector<std::string> bad = {"", "a&b=c", "<html>", "id 1", "萤", std::string(65, 'x')};
    for (const auto& id : bad)
        EXPECT_FALSE(IsValidInstallId(id)) << id;
}

TEST(ServerScriptReplies, StatusTooltipLines)
{
    EXPECT_EQ(StatusTooltipText("", false), "LUMO流萤 3.6\r\n在线人数:获取失败\r\n启动次数:获取失败");
    EXPECT_EQ(StatusTooltipText("12,345,678,20,30,400", false), "LUMO流萤 3.6\r\n在线人数:12\r\n启动次数:345");
    EXPECT_EQ(StatusTooltipText("12,345,678,20,30,400", true),
              "LUMO流萤 3.6\r\n在线人数:12\r\n今日最高:20\r\n昨日最高:30\r\n今日总量:400\r\n启动次数:345\r\n"
              "总用户数:678");
    EXPECT_FALSE(StatusTooltipText("12,345,678", false));
    EXPECT_FALSE(StatusTooltipText("<html>", true));
}

TEST(ServerScriptReplies, NoticesSplitAtTheMarkerAndCompareWholeIds)
{
    const auto notice = ParseNoticeReply("2!@#qnmlgb7!@#qnmlgb今晚维护");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->code, "2");
    EXPECT_EQ(notice->id, "7");
    EXPECT_EQ(notice->text, "今晚维护");
    EXPECT_FALSE(ParseNoticeReply("2!@#qnmlgb7"));
    EXPECT_FALSE(ParseNoticeReply(""));

    EXPECT_FALSE(NoticeListHas("17,", "7"));
    EXPECT_FALSE(NoticeListHas("7,", "17"));
    EXPECT_TRUE(NoticeListHas("3,17,", "17"));
    EXPECT_FALSE(NoticeListHas("", "7"));
    EXPECT_TRUE(NoticeListHas("3,V2b,", "v2B"));
    // Only ASCII letters fold: the second byte of a GBK character is compared as it is.
    EXPECT_FALSE(NoticeListHas("\x81"
                               "A,",
                               "\x81"
                               "a"));

    EXPECT_TRUE(IsNoticeId("\xB7\xD6"));
    EXPECT_FALSE(IsNoticeId("x\xB7")) << "half a character would take the comma after it";
    EXPECT_FALSE(IsNoticeId("a\x7F"));
}

} // namespace

#include "test_ServerScript.moc"
