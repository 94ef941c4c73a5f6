// The fault matrix of the window's own requests: the channel page, the login, the automatic
// login's cookie check and saved account, the registration's two requests, the search, an
// uploader's songs, the three hot charts, the likes pages, the synchronisation's likes, the
// unlike, play by id, the server script's start-up requests and the lyrics service, each
// against each way a service fails and against a port where nothing listens. Each case checks
// that the window keeps handling events and memory stays bounded, and the state, the boxes and
// the texts that a failed request leaves.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QTimer>
#include <gtest/gtest.h>

#include "common/Encodings.h"
#include "common/HttpRequest.h"
#include "common/Threads.h"
#include "platform/toolkit/controls/SysButton.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "service/AccountState.h"
#include "service/ChannelPage.h"
#include "service/ChannelTiles.h"
#include "service/HotCharts.h"
#include "service/Likes.h"
#include "service/LikesSync.h"
#include "service/ListPageControls.h"
#include "service/ListPageViews.h"
#include "service/Login.h"
#include "service/LoginScramble.h"
#include "service/PlayById.h"
#include "service/RegisterWindow.h"
#include "service/Registration.h"
#include "service/SavedLogin.h"
#include "service/SongRow.h"
#include "service/UploaderSongs.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/ServerScript.h"
#include "shell/Settings.h"
#include "playback/Lyrics.h"
#include "playback/PlayState.h"
#include "tests/support/ClickButton.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/FakeLogin.h"
#include "tests/support/FaultMatrix.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/RegisterWindowHost.h"
#include "tests/support/ReportTip.h"
#include "tests/support/ShownBoxes.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"

namespace {

using Box = ShownBoxes::Box;
using Boxes = std::vector<Box>;

// Runs the routine on a worker, as the program does, and waits for its end.
void RunOnWorker(const std::function<void()>& routine, int timeoutMs = 20000)
{
    const ThreadHandle worker = StartThread(routine);
    ASSERT_TRUE(worker);
    EXPECT_TRUE(WaitUntil([&] { return worker->Ended(); }, timeoutMs)) << "the worker did not end";
}

// Waits until the request was sent (or could not be) and no request of the process is under
// way: the end of a request whose failure shows nothing.
void WaitForRequestsToEnd(const FakeService& fake, const FaultTarget& target, Fault fault)
{
    EXPECT_TRUE(WaitUntil(
        [&] {
            return (fault == Fault::RefusedPort || CountTargetRequests(fake, target) > 0) &&
                   HttpRequestsInFlight() == 0;
        },
        15000))
        << "the request did not end";
    // What a reply brings is handled in the moments after its request ends (parsed, then the
    // rows filled): a reply taken that should have failed shows by then.
    PumpFor(300);
}

const SongRow KeptRow{"http://127.0.0.1:1/kept.mp3", "1", "kept", "someone", "4242", 0};

void ExpectOnlyTheKeptRow(const ListBox& list)
{
    const std::vector<SongRow> rows = ReadSongRows(list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, KeptRow.name);
    EXPECT_EQ(rows[0].songId, KeptRow.songId);
}

class RequestFaults;

// One request of the window: what is arranged before the fault is put on, and a run that sends
// the request, waits for its end and checks what the failure left.
struct Row
{
    FaultTarget target;
    std::function<void(RequestFaults&)> arrange;
    std::function<void(RequestFaults&, Fault)> run;
};

class RequestFaults : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>>
{
  public:
    FakeService fake;
    ShownBoxes boxes;

  protected:
    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(fake), 0);
        UseShortHttpLimits();
        ShowTestMainWindow();
        // The list page open, as "播放列表" opens it: the login box and the search row show.
        ToggleListPage();
        ShowLikesView();
        // Start-up's own requests are over: the channel page is laid out and the first status is in.
        ASSERT_TRUE(WaitUntil([] { return ChannelPagesShown() >= 1; }, 10000));
        ASSERT_TRUE(WaitUntil([] { return ReportTip().find("在线人数:") != std::string::npos; }, 10000));
        ASSERT_TRUE(WaitUntil([] { return HttpRequestsInFlight() == 0; }, 10000));
    }

    void TearDown() override
    {
        HealFaults(fake);
        fake.Stop();
    }
};

const std::vector<Row>& AllRows();

// Every fault of the shared matrix, and a text reply over its cap: each of these requests is a
// text reply, and one of 5 MiB is a failed request like any other.
const std::vector<std::pair<Fault, const char*>>& WindowFaults()
{
    static const std::vector<std::pair<Fault, const char*>> faults = [] {
        std::vector<std::pair<Fault, const char*>> all(Faults.begin(), Faults.end());
        all.push_back(OverTheTextCapFault);
        return all;
    }();
    return faults;
}

} // namespace

TEST_P(RequestFaults, NoCrashNoFreezeBoundedMemoryAndTheStateOfAFailedRequest)
{
    const Row& row = AllRows()[std::get<0>(GetParam())];
    const Fault fault = WindowFaults()[std::get<1>(GetParam())].first;
    if (row.arrange)
        row.arrange(*this);
    fake.ClearLog();
    InjectFault(fake, row.target, fault);

    const EventGapWatch watch;
    row.run(*this, fault);
    EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs) << "the window stopped handling events";
    EXPECT_LT(RssMb(), MemoryBoundMb);
    if (fault != Fault::RefusedPort) {
        EXPECT_GT(CountTargetRequests(fake, row.target), 0) << "the request was never sent";
    }
}

namespace {

// The code and the registration read "state" as a number: a reply that parses without one is
// a refusal with the (empty) error text; every other fault is a failed request.
bool RefusedWithoutAState(Fault fault)
{
    return fault == Fault::InvalidUtf8;
}

Row LoginRow()
{
    return {{"Login", "POST", {"/index/login"}}, nullptr, [](RequestFaults& t, Fault) {
                LoginEdits[1].Text(FakeTestPhone);
                LoginEdits[2].Text(FakeTestPassword);
                AutoLoginCheck.Checked(true);
                ClickButton(LoginButton);
                EXPECT_TRUE(WaitUntil([] { return !LoginButton.Disable(); }, 8000));
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(LoggedIn, 0);
                EXPECT_TRUE(LoginPanel.Visible());
                EXPECT_FALSE(AccountPanel.Visible());
                EXPECT_FALSE(LoginButton.Disable());
                EXPECT_EQ(ReadSetting(AutoLoginKey, "none"), "none") << "a failed login saved itself";
            }};
}

Row AutoLoginCookieCheckRow()
{
    const auto arrange = [](RequestFaults&) {
        WriteSetting(AutoLoginKey, "1");
        WriteSavedLogin(CookieKey, "PHPSESSID=" + FakeTestSession);
        WriteSavedLogin(UserDataKey, OldFormUserData({FakeTestPhone, FakeTestPassword}));
    };
    return {{"AutoLoginCookieCheck", "GET", {"/user/info"}}, arrange, [](RequestFaults& t, Fault) {
                const std::string savedCookie = ReadSetting(CookieKey, "");
                RunOnWorker(AutoLogin);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(LoggedIn, 0);
                EXPECT_TRUE(LoginPanel.Visible());
                // An unreadable check says nothing about the cookie: the saved account is not tried.
                EXPECT_EQ(t.fake.CountRequests("/index/login"), 0);
                EXPECT_EQ(ReadSetting(CookieKey, ""), savedCookie);
            }};
}

// No saved session, a saved account: the login at start fails silently, and "cookie" keeps what
// that failed reply set (its cookies, none when it brought no header), for the next start.
Row AutoLoginSavedAccountRow()
{
    const auto arrange = [](RequestFaults&) {
        WriteSetting(AutoLoginKey, "1");
        WriteSetting(CookieKey, "");
        WriteSavedLogin(UserDataKey, OldFormUserData({FakeTestPhone, FakeTestPassword}));
    };
    return {{"AutoLoginSavedAccount", "POST", {"/index/login"}}, arrange, [](RequestFaults& t, Fault) {
                RunOnWorker(AutoLogin);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(LoggedIn, 0);
                EXPECT_TRUE(LoginPanel.Visible());
                EXPECT_EQ(ReadSavedLogin(CookieKey), ReadCookieText(LoginCookie));
            }};
}

Row RegistrationCodeRow()
{
    return {{"RegistrationCode", "POST", {"/index/code"}}, nullptr, [](RequestFaults& t, Fault fault) {
                InRegisterWindow([&] {
                    PhoneEdit.Text(FakeFreePhone);
                    ClickButton(SendCodeButton);
                    // A failed request may be tried again: the button comes back.
                    EXPECT_TRUE(WaitUntil([] { return !SendCodeButton.Disable(); }, 15000));
                    EXPECT_TRUE(SubmitRegisterButton.Disable());
                    EXPECT_EQ(SendCodeButton.Text(), "发送验证码");
                });
                const Boxes refusal{{"错误", ""}};
                EXPECT_EQ(t.boxes.Boxes(), RefusedWithoutAState(fault) ? refusal : Boxes{});
            }};
}

Row RegistrationSubmitRow()
{
    return {{"RegistrationSubmit", "POST", {"/index/register"}}, nullptr, [](RequestFaults& t, Fault fault) {
                InRegisterWindow([&] {
                    PhoneEdit.Text(FakeFreePhone);
                    CodeEdit.Text("123456");
                    PasswordEdit.Text("secret1");
                    SubmitRegisterButton.Disable(false);
                    ClickButton(SubmitRegisterButton);
                    if (RefusedWithoutAState(fault)) {
                        // A refusal needs a new code before "提交注册" works again.
                        EXPECT_TRUE(WaitUntil([&] { return t.boxes.Boxes().size() == 1; }, 15000));
                        PumpFor(100);
                        EXPECT_TRUE(SubmitRegisterButton.Disable());
                    } else {
                        EXPECT_TRUE(WaitUntil([] { return !SubmitRegisterButton.Disable(); }, 15000));
                    }
                    EXPECT_EQ(PhoneEdit.Text(), FakeFreePhone);
                    EXPECT_EQ(PasswordEdit.Text(), "secret1");
                });
                const Boxes refusal{{"错误", ""}};
                EXPECT_EQ(t.boxes.Boxes(), RefusedWithoutAState(fault) ? refusal : Boxes{});
            }};
}

// Logged in to the fake, with one row in the list: a failure must leave it.
void LoggedInWithAKeptRow(ListBox& list)
{
    ASSERT_TRUE(LogInToFake());
    list.ClearRows();
    AppendSongRow(list, KeptRow);
    list.SelectedRow(1);
}

Row SearchRow()
{
    const auto arrange = [](RequestFaults&) {
        LoggedInWithAKeptRow(LikesList);
        ShowLikesView(); // the search row, as a logged-in listener sees it
        LikesListShowsSearch = 0;
        MoreResultsButton.Disable(false);
    };
    return {{"Search", "GET", {"/sound/search"}}, arrange, [](RequestFaults& t, Fault fault) {
                SearchEdit.Text("a");
                ClickButton(SearchButton);
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        return (fault == Fault::RefusedPort || t.fake.CountRequests("/sound/search") > 0) &&
                               !SearchButton.Disable();
                    },
                    15000))
                    << "the search button did not come back";
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                ExpectOnlyTheKeptRow(LikesList);
                EXPECT_EQ(LikesListShowsSearch, 0);
                EXPECT_FALSE(MoreResultsButton.Disable()) << "an unreadable reply changed \"下一页\"";
            }};
}

Row UploaderSongsRow()
{
    const auto arrange = [](RequestFaults&) {
        LoggedInWithAKeptRow(SongList);
        SongList.SetRowData(1, FakeCatalogue::NewcomerId);
        FromUploaderList = 0;
    };
    return {{"UploaderSongs", "GET", {"/user/sound"}}, arrange, [](RequestFaults& t, Fault fault) {
                ToggleUploaderView();
                WaitForRequestsToEnd(t.fake, {"", "GET", {"/user/sound"}}, fault);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(SongList.RowCount(), 0);
                EXPECT_EQ(FromUploaderList, 1);
                EXPECT_EQ(SongListMenu.ItemText(3), "返回");
                EXPECT_EQ(t.fake.CountRequests("/user/sound"), fault == Fault::RefusedPort ? 0 : 1)
                    << "a failed page fetched a next one";
            }};
}

// The chart is asked for again three times, a second apart, then "获取数据失败" shows and its
// button comes back; the song list keeps its rows.
Row HotChartRow(const char* name, ChartPeriod period, ThunderButton& button)
{
    const auto arrange = [](RequestFaults&) {
        SongList.ClearRows();
        AppendSongRow(SongList, KeptRow);
    };
    return {{name, "GET", {"/api/rank/sound-hot"}}, arrange, [period, &button](RequestFaults& t, Fault fault) {
                StartHotRanking(period);
                if (fault == Fault::InvalidUtf8) {
                    // The reply parses and names one song: the chart lists it, its texts made valid.
                    ASSERT_TRUE(WaitUntil([] { return ListReady == 1 && SongList.RowCount() == 1; }, 15000));
                    EXPECT_EQ(ReadSongRow(SongList, 1).name, "???");
                    EXPECT_TRUE(WaitUntil([&] { return !button.Disable(); }, 5000));
                    return;
                }
                ASSERT_TRUE(WaitUntil([&] { return StatusLabel.Text() == "获取数据失败" && !button.Disable(); }, 30000))
                    << "the chart's attempts did not end";
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(ListReady, 0);
                EXPECT_EQ(HotRankMode, 1);
                ExpectOnlyTheKeptRow(SongList);
                if (fault != Fault::RefusedPort) {
                    EXPECT_EQ(t.fake.CountRequests("/api/rank/sound-hot"), 4);
                }
            }};
}

Row LikesPageRow()
{
    const auto arrange = [](RequestFaults&) { ASSERT_TRUE(LogInToFake()); };
    return {{"LikesPage", "POST", {"/player/likes"}}, arrange, [](RequestFaults& t, Fault fault) {
                LikesListShowsSearch = 1;
                ReloadLikes();
                WaitForRequestsToEnd(t.fake, {"", "POST", {"/player/likes"}}, fault);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(LikesList.RowCount(), 0);
                EXPECT_EQ(LikesPage, 1);
                EXPECT_EQ(t.fake.CountRequests("/player/likes"), fault == Fault::RefusedPort ? 0 : 1)
                    << "a failed page fetched a next one";
            }};
}

// Two unmarked collection rows: neither like counts, the box says so all the same.
Row SyncLikesRow()
{
    const auto arrange = [](RequestFaults&) {
        ASSERT_TRUE(LogInToFake());
        CollectionList.ClearRows();
        for (const char* id : {"101", "102"})
            AppendSongRow(CollectionList, SongRow{"", "1", "collected", "someone", id, 0});
    };
    return {{"SyncLikes", "POST", {"/sound/like"}}, arrange, [](RequestFaults& t, Fault fault) {
                RunOnWorker(UploadCollectionLikes, 30000);
                EXPECT_EQ(t.boxes.Boxes(), (Boxes{{"同步完毕", "总共:2  成功:0  失败:0"}}));
                if (fault != Fault::RefusedPort) {
                    EXPECT_EQ(t.fake.CountRequests("/sound/like"), 2);
                }
            }};
}

Row UnlikeRow()
{
    const auto arrange = [](RequestFaults&) { LoggedInWithAKeptRow(LikesList); };
    return {{"Unlike", "POST", {"/sound/like"}}, arrange, [](RequestFaults& t, Fault) {
                RunOnWorker(UnlikeSelected);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                ExpectOnlyTheKeptRow(LikesList);
                EXPECT_EQ(t.fake.CountRequests("/player/likes"), 0) << "a failed unlike reloaded the likes";
            }};
}

Row PlayByIdRow()
{
    const auto arrange = [](RequestFaults&) {
        TitleLabel.Text("before");
        PlayMode = 1;
        CurrentSoundId.Set("77");
    };
    return {{"PlayById", "POST", {"/lumo.php"}}, arrange, [](RequestFaults& t, Fault) {
                SongIdEdit.Text(std::to_string(FakeCatalogue::Shared().Songs().front().id));
                ClickButton(FetchByIdButton);
                // The reply is handled when it comes: the click is over once the button is back.
                EXPECT_TRUE(WaitUntil([] { return !FetchByIdButton.Disable(); }, 60000));
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(SongIdEdit.Text(), "音乐ID");
                EXPECT_FALSE(FetchByIdButton.Disable());
                EXPECT_EQ(TitleLabel.Text(), "before");
                EXPECT_EQ(PlayMode, 1);
                EXPECT_EQ(CurrentSoundId.Get(), "77");
            }};
}

// The update check, the start ping and the status with its notice: no box; a status that
// brought nothing shows "获取失败" for both figures, one that brought something else keeps
// the tooltip.
Row ServerScriptRow()
{
    return {{"ServerScript", "POST", {"/lumo.php"}}, nullptr, [](RequestFaults& t, Fault fault) {
                const std::string before = ReportTip();
                RunOnWorker(CheckForUpdate);
                RunOnWorker(RefreshServerStatus);
                WaitForRequestsToEnd(t.fake, {"", "POST", {"/lumo.php"}}, fault);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                const bool brings = fault == Fault::Html || fault == Fault::TruncatedJson || fault == Fault::NotFound ||
                                    fault == Fault::DeepNesting || fault == Fault::InvalidUtf8 ||
                                    fault == Fault::GiantPicture;
                EXPECT_EQ(ReportTip(), brings ? before : "LUMO流萤 3.6\r\n在线人数:获取失败\r\n启动次数:获取失败");
            }};
}

// A channel page that does not load: the player bar says so and the loader tries again (every
// 2 s, without end); the tiles of the page before stay.
Row ChannelPageRow()
{
    return {{"ChannelPage", "POST", {"/lumo.php"}, RefusedAt::ScriptHost}, nullptr, [](RequestFaults& t, Fault fault) {
                const std::string firstChannel = ChannelTiles[1].Flags();
                ASSERT_FALSE(firstChannel.empty());
                StartThread(LoadChannelPage);
                if (fault == Fault::InvalidUtf8) {
                    // The reply parses and names one channel: its tile shows, its texts made valid.
                    EXPECT_TRUE(WaitUntil([] { return ChannelTiles[1].Flags() == "??"; }, 15000));
                    EXPECT_EQ(ChannelTileLabels[1].Text(), "???");
                    return;
                }
                // The title, the status and their tips are set one after another from the loader's
                // worker: wait for the last of them, not the first.
                ASSERT_TRUE(WaitUntil(
                    [] {
                        return TitleLabel.Text() == "获取数据失败" && StatusLabel.Text() == "重试中..." &&
                               TitleLabel.Tips() == "获取数据失败" && StatusLabel.Tips() == "重试中...";
                    },
                    15000))
                    << "the player bar said \"" << TitleLabel.Text() << "\" / \"" << StatusLabel.Text() << "\"";
                EXPECT_EQ(StatusLabel.Text(), "重试中...");
                EXPECT_EQ(TitleLabel.Tips(), "获取数据失败");
                EXPECT_EQ(StatusLabel.Tips(), "重试中...");
                EXPECT_EQ(ChannelTiles[1].Flags(), firstChannel);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                // The next attempt follows on its own.
                const int asked = t.fake.CountRequests("/lumo.php");
                if (fault != Fault::RefusedPort) {
                    EXPECT_TRUE(WaitUntil([&] { return t.fake.CountRequests("/lumo.php") > asked; }, 10000));
                }
            }};
}

// The lyrics of a song the service has lyrics for: a failed search or download leaves the
// song without lyrics, nothing cached and nothing drawn.
Row LyricsRow(const char* name, const char* path)
{
    return {{name, "GET", {path}, RefusedAt::LyricsHost}, nullptr, [](RequestFaults& t, Fault) {
                const std::string title = "晚风 1";
                BeginLyricsForSong(title);
                RunOnWorker(FetchLyrics);
                EXPECT_EQ(t.boxes.Boxes(), Boxes{});
                EXPECT_EQ(LyricsLoaded, 0);
                EXPECT_TRUE(CurrentLyricLines().empty());
                EXPECT_FALSE(std::filesystem::exists(LyricsCachePath(LyricsSongName(title))));
            }};
}

std::vector<Row> Rows()
{
    return {ChannelPageRow(),
            LoginRow(),
            AutoLoginCookieCheckRow(),
            AutoLoginSavedAccountRow(),
            RegistrationCodeRow(),
            RegistrationSubmitRow(),
            SearchRow(),
            UploaderSongsRow(),
            HotChartRow("DailyChart", ChartPeriod::Daily, DailyHotButton),
            HotChartRow("WeeklyChart", ChartPeriod::Weekly, WeeklyHotButton),
            HotChartRow("MonthlyChart", ChartPeriod::Monthly, MonthlyHotButton),
            LikesPageRow(),
            SyncLikesRow(),
            UnlikeRow(),
            PlayByIdRow(),
            ServerScriptRow(),
            LyricsRow("LyricsSearch", "/search"),
            LyricsRow("LyricsDownload", "/download")};
}

const std::vector<Row>& AllRows()
{
    static const std::vector<Row> rows = Rows();
    return rows;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Matrix, RequestFaults,
                         ::testing::Combine(::testing::Range<std::size_t>(0, AllRows().size()),
                                            ::testing::Range<std::size_t>(0, WindowFaults().size())),
                         [](const ::testing::TestParamInfo<RequestFaults::ParamType>& cell) {
                             return std::string(AllRows()[std::get<0>(cell.param)].target.name) + "_" +
                                    WindowFaults()[std::get<1>(cell.param)].second;
                         });
