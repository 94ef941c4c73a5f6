#include "service/Login.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/Cookies.h"
#include "common/Encodings.h"
#include "common/Threads.h"
#include "platform/system/UserDataProtection.h"
#include "service/AccountCookies.h"
#include "service/AccountState.h"
#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/ListPageViews.h"
#include "service/LoginScramble.h"
#include "service/SavedLogin.h"
#include "shell/Settings.h"
#include "tests/support/ClickButton.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/LikesViewTest.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/RegisterWindowHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"

namespace {

const char* const Session = "PHPSESSID=sess-13800000001; lumo_token=t1";
const char* const StaleSession = "PHPSESSID=sess-expired";

// A GBK text as the box shows it.
QString Shown(const char* gbk)
{
    return QString::fromUtf8(GbkToUtf8(gbk).c_str());
}

std::string SettingsBytes()
{
    std::ifstream in(SettingsFilePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The paths of the account requests the fake received, in order.
std::vector<std::string> AccountRequests(const FakeService& fake)
{
    std::vector<std::string> paths;
    for (const FakeRequest& request : fake.Requests()) {
        if (request.path == "/user/info" || request.path == "/index/login")
            paths.push_back(request.path);
    }
    return paths;
}

// Runs the automatic login on a worker, as start-up does, and waits for its end.
void RunAutoLogin()
{
    const ThreadHandle worker = StartThread(AutoLogin);
    ASSERT_TRUE(worker);
    ASSERT_TRUE(WaitUntil([&] { return worker->Ended(); }, 15000)) << "the automatic login did not end";
}

SavedAccount TestAccount()
{
    return {FakeTestPhone, FakeTestPassword};
}

} // namespace

TEST(LoginScramble, RoundTripTagAndOldFormLength)
{
    for (const char* text : {"", "a", "13800000001", "密码 with blanks", "a&b=c,d"}) {
        SCOPED_TRACE(text);
        const std::string scrambled = ScrambleLoginText(text, LoginKeyText);
        EXPECT_EQ(scrambled.size(), 2 * std::string(text).size() + 9);
        EXPECT_EQ(UnscrambleLoginText(scrambled, LoginKeyText), text);
        EXPECT_EQ(UnscrambleLoginText(scrambled, "another key"), "");
    }
    EXPECT_EQ(UnscrambleLoginText("", LoginKeyText), "");
    const std::string oldForm = OldFormUserData({"abcde", "12345678"});
    EXPECT_EQ(oldForm.size(), 99u);
    EXPECT_EQ(oldForm.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const auto back = AccountOfOldForm(oldForm);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->account, "abcde");
    EXPECT_EQ(back->password, "12345678");
    EXPECT_FALSE(AccountOfOldForm(ScrambleLoginText("no comma", LoginKeyText)));
}

// The automatic login without the window: what it sends, whether it logs in, the box, and
// whether it rewrites "cookie".
TEST(AutoLoginTest, BranchesOverTheSavedDataAndTheReplies)
{
    FakeService fake;
    ASSERT_GT(StartFakeForAllHosts(fake), 0);
    const std::string goodUser = OldFormUserData(TestAccount());
    const std::string wrongUser = OldFormUserData({FakeTestPhone, "wrong"});
    enum class Form { Protected, Old, Damaged };
    struct Row
    {
        const char* name;
        const char* autoLogin;
        const char* cookie; // old form
        Form cookieForm;
        std::string userData; // old form
        Form userForm;
        FakeFailure infoFailure;
        FakeFailure loginFailure;
        bool keyMissing;
        std::vector<std::string> requests;
        int loggedIn;
        const char* box; // nullptr: none
        bool cookieRewritten;
    };
    const std::string info = "/user/info";
    const std::string login = "/index/login";
    const auto none = FakeFailure::None;
    // Kept a row to a line or two, not a field to a line.
    // clang-format off
    const std::vector<Row> rows = {
        {"switched off", "0", Session, Form::Protected, goodUser, Form::Protected, none, none, false, {}, 0, nullptr,
         false},
        {"nothing saved", "1", "", Form::Protected, "", Form::Protected, none, none, false, {}, 0, nullptr, false},
        {"cookie accepted", "1", Session, Form::Protected, goodUser, Form::Protected, none, none, false, {info}, 1,
         nullptr, false},
        {"cookie refused, account accepted", "1", StaleSession, Form::Protected, goodUser, Form::Protected, none, none,
         false, {info, login}, 1, nullptr, true},
        {"cookie refused, account refused", "1", StaleSession, Form::Protected, wrongUser, Form::Protected, none, none,
         false, {info, login}, 0, "账号或密码错误", true},
        {"cookie refused, nothing else saved", "1", StaleSession, Form::Protected, "", Form::Protected, none, none,
         false, {info}, 0, nullptr, false},
        {"user information unreadable", "1", Session, Form::Protected, goodUser, Form::Protected, FakeFailure::Html,
         none, false, {info}, 0, nullptr, false},
        {"cookie refused, login dropped", "1", StaleSession, Form::Protected, goodUser, Form::Protected, none,
         FakeFailure::Drop, false, {info, login}, 0, nullptr, true},
        {"old-form cookie accepted", "1", Session, Form::Old, goodUser, Form::Old, none, none, false, {info}, 1, nullptr,
         false},
        {"old-form cookie refused, old-form account", "1", StaleSession, Form::Old, goodUser, Form::Old, none, none,
         false, {info, login}, 1, nullptr, true},
        {"damaged cookie counts as none", "1", Session, Form::Damaged, goodUser, Form::Protected, none, none, false,
         {login}, 1, nullptr, true},
        {"damaged account counts as none", "1", "", Form::Protected, goodUser, Form::Damaged, none, none, false, {}, 0,
         nullptr, false},
        {"key file gone", "1", Session, Form::Protected, goodUser, Form::Protected, none, none, true, {}, 0, nullptr,
         false},
    };
    // clang-format on
    const auto store = [](const char* key, const std::string& oldForm, Form form) {
        if (form == Form::Old) {
            WriteSetting(key, oldForm);
            return;
        }
        WriteSavedLogin(key, oldForm);
        if (form == Form::Damaged) {
            std::string value = ReadSetting(key, "");
            // A character in the middle of the base64 text: near its end one may hold only
            // padding bits, which a decoder ignores.
            char& c = value[value.size() / 2];
            c = c == 'A' ? 'B' : 'A';
            WriteSetting(key, value);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteSetting(AutoLoginKey, row.autoLogin);
        store(CookieKey, row.cookie, row.cookieForm);
        store(UserDataKey, row.userData, row.userForm);
        if (row.keyMissing)
            std::filesystem::remove(UserKeyFilePath());
        const std::string cookieBefore = ReadSetting(CookieKey, "");
        LoggedIn = 0;
        StoreCookieText(LoginCookie, "");
        fake.ClearFailures();
        // A login reloads the likes; their pages would renew the session cookie behind the rows' backs.
        fake.SetFailure("/player/likes", FakeFailure::Drop, 0, 0);
        if (row.infoFailure != none)
            fake.SetFailure(info, row.infoFailure);
        if (row.loginFailure != none)
            fake.SetFailure(login, row.loginFailure);
        fake.ClearLog();

        MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
        RunAutoLogin();
        EXPECT_EQ(AccountRequests(fake), row.requests);
        EXPECT_EQ(LoggedIn, row.loggedIn);
        EXPECT_EQ(answer.Answered(), row.box ? 1 : 0);
        if (row.box) {
            EXPECT_EQ(answer.Text(), Shown(row.box));
        }
        const std::string cookieAfter = ReadSetting(CookieKey, "");
        if (row.cookieForm == Form::Old && !row.cookieRewritten) {
            // Only its stored form changes, once read: the old form is the session in the clear.
            EXPECT_TRUE(IsProtectedText(cookieAfter)) << cookieAfter;
            EXPECT_EQ(ReadSavedLogin(CookieKey), row.cookie);
        } else {
            EXPECT_EQ(cookieAfter != cookieBefore, row.cookieRewritten) << cookieAfter;
        }
        if (row.userForm == Form::Old) {
            // The reversible scramble does not outlive the automatic login, whichever way it went.
            EXPECT_TRUE(IsProtectedText(ReadSetting(UserDataKey, "")));
            EXPECT_EQ(ReadSavedLogin(UserDataKey), row.userData);
        }
        if (row.cookieRewritten) {
            // The session of the login reply, in the protected form ("" for none).
            const std::string session = ReadCookieText(LoginCookie);
            EXPECT_EQ(ReadSavedLogin(CookieKey), session);
            EXPECT_EQ(IsProtectedText(cookieAfter), !session.empty());
        }
    }
}

// A session cookie as long as the old form kept (10,239 bytes) survives a save in the longer
// protected form; a longer one reads back cut where the old form cut it.
TEST(SavedLoginTest, LongValuesSurviveTheProtectedForm)
{
    for (const std::size_t length : {std::size_t(7800), std::size_t(10239), std::size_t(12000)}) {
        SCOPED_TRACE(length);
        std::string cookie = "PHPSESSID=";
        while (cookie.size() < length)
            cookie += "c" + std::to_string(cookie.size() % 10);
        cookie.resize(length);
        WriteSavedLogin(CookieKey, cookie);
        EXPECT_TRUE(IsProtectedText(ReadSetting(CookieKey, "")));
        EXPECT_EQ(ReadSavedLogin(CookieKey), cookie.substr(0, 10239));
    }
}

// When no key can be read or made, the secrets never reach the file: neither in the clear nor
// in the old scrambled form. The old form already there stays (the login it holds is kept).
TEST(SavedLoginTest, WithoutAKeyNoSecretReachesTheFile)
{
    const std::filesystem::path keys = UserKeyFilePath().parent_path();
    std::filesystem::create_directories(keys.parent_path());
    std::ofstream(keys) << "a file where the key folder would be";
    const std::string oldForm = OldFormUserData(TestAccount());
    WriteSavedLogin(UserDataKey, oldForm);
    WriteSavedLogin(CookieKey, Session);
    EXPECT_EQ(ReadSetting(UserDataKey, "none"), "");
    EXPECT_EQ(ReadSetting(CookieKey, "none"), "");
    const std::string file = SettingsBytes();
    for (const std::string& secret : {oldForm, std::string(Session), std::string(FakeTestPhone),
                                      std::string(FakeTestPassword), oldForm.substr(0, 20)}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(file.find(secret), std::string::npos);
    }
    WriteSetting(UserDataKey, oldForm);
    ProtectSavedLoginOfOldForm();
    EXPECT_EQ(ReadSetting(UserDataKey, ""), oldForm);
}

namespace {

class LoginTest : public LikesViewTest
{
  protected:
    void ClickLogin(const std::string& account, const std::string& password, bool autoLogin)
    {
        LoginEdits[1].Text(account);
        LoginEdits[2].Text(password);
        AutoLoginCheck.Checked(autoLogin);
        fake.ClearLog();
        ClickButton(LoginButton);
        // The answer is handled when it comes; "登陆" is enabled again once it has been.
        EXPECT_TRUE(WaitUntil([] { return !LoginButton.Disable(); }, 8000))
            << "the login's answer did not come: \"登陆\" stayed disabled";
        // The likes chain a login starts merges its cookies into the session: let it end.
        const auto known = FakeCatalogue::Shared().AccountByLogin(account, GbkToUtf8(password));
        if (LoggedIn == 1 && known) {
            const int pages = static_cast<int>(known->likes.size()) / 20 + 1;
            EXPECT_TRUE(fake.WaitForReplies("/player/likes", pages, 8000))
                << "the likes pages of the login did not all come";
            PumpFor(50);
        }
    }
};

} // namespace

TEST_F(LoginTest, EmptyEditsShowTheirBoxAndSendNothing)
{
    struct Case
    {
        const char* account;
        const char* password;
        const char* box;
    };
    for (const Case& c :
         {Case{"", "", "请输入账号"}, Case{"", "pw", "请输入账号"}, Case{"13800000001", "", "请输入密码"}}) {
        SCOPED_TRACE(c.box);
        fake.ClearLog();
        MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
        ClickLogin(c.account, c.password, true);
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(answer.Text(), Shown(c.box));
        EXPECT_EQ(fake.CountRequests("/index/login"), 0);
        EXPECT_EQ(LoggedIn, 0);
        EXPECT_FALSE(LoginButton.Disable());
    }
    EXPECT_EQ(ReadSetting(AutoLoginKey, "none"), "none");
}

// The request runs on a worker: the window keeps working and "登陆" stays disabled until the reply.
TEST_F(LoginTest, ARefusedLoginShowsTheServicesMessageWithoutFreezing)
{
    fake.SetFailure("/index/login", FakeFailure::Slow, 600);
    bool disabledMeanwhile = false;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        disabledMeanwhile = disabledMeanwhile || LoginButton.Disable();
    });
    ticker.start(50);
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    ClickLogin(FakeTestPhone, "wrong", true);
    EXPECT_EQ(fake.CountRequests("/index/login"), 1);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_GE(ticks, 1) << "the window did not run while the login waited";
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Text(), QStringLiteral("账号或密码错误"));
    EXPECT_EQ(LoggedIn, 0);
    EXPECT_TRUE(LoginPanel.Visible());
    EXPECT_FALSE(LoginButton.Disable());
    EXPECT_EQ(ReadSetting(AutoLoginKey, "none"), "none");
}

// A checked login saves the secrets only in the protected form, replacing old-form values; an
// unchecked one changes nothing in the file.
TEST_F(LoginTest, ACheckedLoginSavesProtectedDataAndAnUncheckedOneNothing)
{
    const SavedAccount account{"13800000002", "a&b=c+d%e 萤"}; // the body must carry "&", "=" and "%" whole
    WriteSetting(UserDataKey, OldFormUserData(TestAccount()));
    WriteSetting(CookieKey, Session);

    ClickLogin(account.account, account.password, true);
    ASSERT_EQ(LoggedIn, 1);
    const std::string session = ReadCookieText(LoginCookie);
    ASSERT_NE(session.find("sess-13800000002"), std::string::npos) << session;
    EXPECT_FALSE(LoginPanel.Visible());
    EXPECT_TRUE(LikesList.Visible());
    EXPECT_TRUE(AccountPanel.Visible());

    EXPECT_EQ(ReadSetting(AutoLoginKey, ""), "1");
    for (const char* key : {UserDataKey, CookieKey}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(IsProtectedText(ReadSetting(key, "")));
    }
    EXPECT_EQ(ReadSavedLogin(UserDataKey), OldFormUserData(account));
    // The login reply's session; the likes pages may have merged their cookies in since.
    EXPECT_NE(ReadSavedLogin(CookieKey).find("PHPSESSID=sess-13800000002"), std::string::npos);
    const std::string file = SettingsBytes();
    for (const std::string& clear :
         {std::string("13800000002"), std::string("13800000001"), std::string("a&b"), std::string("sess-"),
          OldFormUserData(account), OldFormUserData(TestAccount()).substr(0, 20)}) {
        SCOPED_TRACE(clear);
        EXPECT_EQ(file.find(clear), std::string::npos);
    }

    // The login box once more, where the listener can click it.
    LoginPanel.Visible(true);
    ClickLogin(FakeTestPhone, FakeTestPassword, false);
    EXPECT_EQ(LoggedIn, 1);
    EXPECT_NE(ReadCookieText(LoginCookie).find("sess-13800000001"), std::string::npos);
    EXPECT_EQ(SettingsBytes(), file);
}

TEST_F(LoginTest, LogoutFromTheLikesMenuForgetsTheSessionAndTheSavedLogin)
{
    ClickLogin(FakeTestPhone, FakeTestPassword, true);
    ASSERT_EQ(LoggedIn, 1);
    QTimer::singleShot(50, [] {
        if (auto* shown = qobject_cast<QMenu*>(LikesMenu.ShownWidget())) {
            shown->setActiveAction(shown->actions().at(4));
            QTest::keyClick(shown, Qt::Key_Return);
        }
    });
    ShowLikesMenu();
    ASSERT_TRUE(WaitUntil([] { return ReadSetting(CookieKey, "x").empty() && LoginPanel.Visible(); }));
    EXPECT_EQ(LoggedIn, 0);
    EXPECT_EQ(ReadCookieText(LoginCookie), "");
    EXPECT_EQ(ReadSetting(AutoLoginKey, ""), "0");
    EXPECT_EQ(ReadSetting(UserDataKey, "x"), "");
    EXPECT_FALSE(LikesList.Visible());
    EXPECT_FALSE(AccountPanel.Visible());

    fake.ClearLog();
    RunAutoLogin();
    EXPECT_EQ(AccountRequests(fake), std::vector<std::string>{});
}

// An automatic login that ends while another tab is shown leaves that tab's list alone.
TEST_F(LoginTest, AutomaticLoginShowsTheLikesOnlyOnTheLikesTab)
{
    WriteSetting(AutoLoginKey, "1");
    WriteSavedLogin(CookieKey, Session);
    for (bool onLikesTab : {false, true}) {
        SCOPED_TRACE(onLikesTab);
        LoggedIn = 0;
        if (onLikesTab) {
            ShowLikesView();
        } else {
            ShowSongListView();
        }
        RunAutoLogin();
        ASSERT_EQ(LoggedIn, 1);
        EXPECT_FALSE(LoginPanel.Visible());
        EXPECT_EQ(LikesList.Visible(), onLikesTab);
        EXPECT_EQ(AccountPanel.Visible(), onLikesTab);
        EXPECT_EQ(SongList.Visible(), !onLikesTab);
    }
}

// The login's answer is taken when it comes, also while a window opened meanwhile runs its own
// loop; and a manual login fills the likes list.
TEST_F(LoginTest, ASlowLoginEndsWhileTheRegistrationWindowIsOpenAndFillsTheLikes)
{
    const auto account = FakeCatalogue::Shared().AccountByLogin(FakeTestPhone, FakeTestPassword);
    ASSERT_TRUE(account);
    ASSERT_FALSE(account->likes.empty());
    fake.SetFailure("/index/login", FakeFailure::Slow, 600);
    bool loggedInMeanwhile = false;
    bool closed = false;
    QTimer::singleShot(100, [&] {
        InRegisterWindow(
            [&] { loggedInMeanwhile = WaitUntil([] { return LoggedIn == 1 && !LoginButton.Disable(); }, 8000); });
        closed = true;
    });
    LoginEdits[1].Text(FakeTestPhone);
    LoginEdits[2].Text(FakeTestPassword);
    AutoLoginCheck.Checked(false);
    ClickButton(LoginButton);
    EXPECT_TRUE(WaitUntil([&] { return closed; }, 12000));
    EXPECT_TRUE(loggedInMeanwhile) << "the login waited for the registration window to close";
    EXPECT_TRUE(WaitUntil([&] { return LikesList.RowCount() == static_cast<int>(account->likes.size()); }, 8000))
        << LikesList.RowCount() << " rows";
    EXPECT_EQ(LikesList.GetCellText(1, 5), std::to_string(account->likes.front()));
}
