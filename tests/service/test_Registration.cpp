#include "service/Registration.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/Cookies.h"
#include "common/Encodings.h"
#include "service/AccountCookies.h"
#include "service/ListPageControls.h"
#include "service/ListPageViews.h"
#include "service/RegisterWindow.h"
#include "tests/support/ClickButton.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/LikesViewTest.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/ProgramIconCheck.h"
#include "tests/support/RegisterWindowHost.h"
#include "tests/support/ShownBoxes.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeMusicApi.h"

namespace {

QString Shown(const std::string& gbk)
{
    return QString::fromUtf8(GbkToUtf8(gbk).c_str());
}

int OpenRegisterWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->isVisible() && widget->windowTitle() == QStringLiteral("账号注册");
    return count;
}

class RegistrationTest : public LikesViewTest
{
};

} // namespace

TEST_F(RegistrationTest, TheWindowOpensOnceBesideTheMainWindow)
{
    InRegisterWindow([] {
        EXPECT_EQ(RegisterWindow.Title(), "账号注册");
        EXPECT_EQ(RegisterWindow.Left(), MainWindow.Left() + 90);
        EXPECT_EQ(RegisterWindow.Top(), MainWindow.Top() + 120);
        EXPECT_EQ(RegisterWindow.Widget()->size(), QSize(200, 170));
        EXPECT_TRUE(IsProgramIcon(RegisterWindow.Widget()->windowIcon())); // for the taskbar too
        EXPECT_EQ(PhoneEdit.LimitLen(), 11);
        EXPECT_EQ(PhoneEdit.InputType(), EditInputType::Digits);
        EXPECT_EQ(CodeEdit.LimitLen(), 6);
        EXPECT_EQ(PasswordEdit.InputType(), EditInputType::Password);
        EXPECT_EQ(SendCodeButton.Text(), "发送验证码");
        EXPECT_FALSE(SendCodeButton.Disable());
        EXPECT_TRUE(SubmitRegisterButton.Disable());
        EXPECT_EQ(RegisterLabels[2].Text(), "密  码:");

        // A second click on the link raises the open window instead of making another.
        const WindowHandle first = RegisterWindow.Handle();
        ClickButton(RegisterLink);
        EXPECT_EQ(RegisterWindow.Handle(), first);
        EXPECT_EQ(OpenRegisterWindows(), 1);
    });
}

TEST_F(RegistrationTest, InputChecksShowTheirBoxAndSendNothing)
{
    struct Case
    {
        ThunderButton* button;
        const char* phone;
        const char* password;
        const char* box;
    };
    const Case cases[] = {
        {&SendCodeButton, "", "pw", "请输入手机号码"},
        {&SendCodeButton, "1391234567", "pw", "请输入正确的手机号"},
        {&SubmitRegisterButton, "", "pw", "请输入正确的手机号"},
        {&SubmitRegisterButton, "1391234567", "pw", "请输入正确的手机号"},
        {&SubmitRegisterButton, FakeFreePhone, "", "请输入密码"},
    };
    InRegisterWindow([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.box);
            PhoneEdit.Text(c.phone);
            PasswordEdit.Text(c.password);
            c.button->Disable(false);
            // The button as it stands while the box shows: enabled, as before the click.
            bool disabledMeanwhile = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] { disabledMeanwhile |= c.button->Disable(); });
            watch.start(5);
            MessageBoxAnswer answer(QStringLiteral("错误"), QStringLiteral("确认"));
            ClickButton(*c.button);
            disabledMeanwhile |= c.button->Disable();
            EXPECT_TRUE(WaitUntil([&] { return answer.Answered() == 1; }));
            EXPECT_EQ(answer.Text(), Shown(c.box));
            EXPECT_FALSE(disabledMeanwhile);
            EXPECT_FALSE(c.button->Disable());
        }
    });
    EXPECT_EQ(fake.CountRequests("/index/code"), 0);
    EXPECT_EQ(fake.CountRequests("/index/register"), 0);
}

// The field takes at most 11 digits; the handlers check the number they are given all the same,
// for exactly 11: twelve digits are refused by both, and nothing is sent.
TEST_F(RegistrationTest, ATwelveDigitNumberIsRefusedByBothHandlers)
{
    const std::function<void(const RegistrationForm&)> handlers[] = {SendVerificationCode, SubmitRegistration};
    InRegisterWindow([&] {
        for (const auto& handler : handlers) {
            const RegistrationForm form{RegisterWindowOpening(), "139123456789", "123456", "pw"};
            ShownBoxes boxes;
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread([handler, form, done] {
                handler(form);
                *done = true;
            }).detach();
            EXPECT_TRUE(WaitUntil([&] { return done->load(); }, 5000)) << "the handler went on past the check";
            EXPECT_EQ(boxes.Boxes(), (std::vector<ShownBoxes::Box>{{"错误", "请输入正确的手机号"}}));
        }
    });
    EXPECT_EQ(fake.CountRequests("/index/code"), 0);
    EXPECT_EQ(fake.CountRequests("/index/register"), 0);
}

// A code success: the box, "提交注册" enabled, the countdown; the registration carries the
// code request's cookie, and its values arrive whole.
TEST_F(RegistrationTest, ACodeCountsDownAndTheRegistrationCarriesItsCookie)
{
    const std::string password = "my&pass=1 萤";
    std::vector<std::string> texts;
    bool enabledInCountdown = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const std::string text = SendCodeButton.Text();
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
        if (text.find("秒") != std::string::npos && !SendCodeButton.Disable())
            enabledInCountdown = true;
    });
    InRegisterWindow([&] {
        sampler.start(10);
        MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
        PhoneEdit.Text(FakeFreePhone);
        ClickButton(SendCodeButton);
        ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 1 && !SubmitRegisterButton.Disable(); }, 8000));
        EXPECT_EQ(answer.Text(), QStringLiteral("发送成功"));
        const std::string codeCookie = ReadCookieText(RegisterCookie);
        EXPECT_EQ(codeCookie.rfind("reg_sid=reg", 0), 0u) << codeCookie;

        CodeEdit.Text(FakeVerificationCode);
        PasswordEdit.Text(password);
        ClickButton(SubmitRegisterButton);
        ASSERT_TRUE(WaitUntil([&] { return answer.Answered() == 2; }, 8000));
        EXPECT_EQ(answer.Text(), QStringLiteral("注册成功"));
        const auto registrations = fake.RequestsTo("/index/register");
        ASSERT_EQ(registrations.size(), 1u);
        EXPECT_EQ(registrations[0].Header("Cookie"), codeCookie);
        EXPECT_TRUE(WaitUntil([] { return PhoneEdit.Text().empty(); }));
        EXPECT_EQ(CodeEdit.Text(), "");
        EXPECT_EQ(PasswordEdit.Text(), "");
        EXPECT_TRUE(SubmitRegisterButton.Disable());

        EXPECT_TRUE(
            WaitUntil([] { return SendCodeButton.Text() == "发送验证码" && !SendCodeButton.Disable(); }, 20000));
        PumpFor(50);
        sampler.stop();
    });
    EXPECT_TRUE(FakeCatalogue::Shared().AccountByLogin(FakeFreePhone, GbkToUtf8(password)));
    // "0秒" is followed at once by "发送验证码": a sampler may or may not catch it.
    std::erase(texts, std::string("0秒"));
    std::vector<std::string> expected = {"发送验证码"};
    for (int i = 9; i >= 1; --i)
        expected.push_back(std::to_string(i) + "秒");
    expected.push_back("发送验证码");
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(enabledInCountdown);
}

// What each reply does to the buttons, a success of the code request aside (above).
TEST_F(RegistrationTest, RepliesSetTheButtonsAsTheirStateSays)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* reply;
        const char* box;   // text of the box ("提示" after a success, else "错误"); nullptr: none
        bool enabledAfter; // the clicked button
    };
    const Case cases[] = {
        {"code refused", "/index/code", R"({"state":0,"error":{"message":"发送太频繁"}})", "发送太频繁", true},
        {"code without a state", "/index/code", R"({"result":{}})", "", true},
        {"code with another state", "/index/code", R"({"state":2})", nullptr, true},
        {"code not JSON", "/index/code", "<html>busy</html>", nullptr, true},
        {"registration accepted", "/index/register", R"({"state":1})", "注册成功", false},
        {"registration refused", "/index/register", R"({"state":"0","error":{"message":"验证码错误"}})", "验证码错误",
         false},
        {"registration with another state", "/index/register", R"({"state":3})", nullptr, true},
        {"registration not JSON", "/index/register", "", nullptr, true},
    };
    InRegisterWindow([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string body = GbkToUtf8(c.reply); // the service speaks UTF-8
            fake.Route("POST", c.path,
                       [body](const FakeRequest&, FakeReply& reply) { reply.Content(body, "application/json"); });
            const bool code = std::string(c.path) == "/index/code";
            ThunderButton& button = code ? SendCodeButton : SubmitRegisterButton;
            PhoneEdit.Text(FakeFreePhone);
            PasswordEdit.Text("secret1");
            SubmitRegisterButton.Disable(code);
            const bool submitBefore = SubmitRegisterButton.Disable();
            fake.ClearLog();
            const bool accepted = std::string(c.name) == "registration accepted";
            MessageBoxAnswer answer(accepted ? QStringLiteral("提示") : QStringLiteral("错误"), QStringLiteral("确认"));
            ClickButton(button);
            // Disabled at once: the reply's change reaches it only through the UI thread, later.
            EXPECT_TRUE(button.Disable()) << "a second click could send a second request";
            // A second code reply while the registration runs enables "提交注册" again; an answer
            // that leaves it disabled decides all the same.
            if (!code && !c.enabledAfter)
                SubmitRegisterButton.Disable(false);
            // The wait is for the reply's last effect on the window (the box comes before the button),
            // however long a busy machine takes to bring it; then nothing more may come.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return fake.CountRequests(c.path) == 1 && answer.Answered() == (c.box ? 1 : 0) &&
                           !button.Disable() == c.enabledAfter;
                },
                8000))
                << "requests " << fake.CountRequests(c.path) << ", boxes " << answer.Answered() << ", button enabled "
                << !button.Disable();
            PumpFor(100);
            EXPECT_EQ(answer.Answered(), c.box ? 1 : 0);
            if (c.box) {
                EXPECT_EQ(answer.Text(), Shown(c.box));
            }
            EXPECT_EQ(!button.Disable(), c.enabledAfter);
            if (code) {
                EXPECT_EQ(SubmitRegisterButton.Disable(), submitBefore);
            }
        }
    });
}

// Updates meant for a window that was closed go nowhere, not into the next one; the box still shows.
TEST_F(RegistrationTest, AClosedWindowsLateRepliesAreDropped)
{
    fake.SetFailure("/index/code", FakeFailure::Slow, 800);
    MessageBoxAnswer answer(QStringLiteral("提示"), QStringLiteral("确认"));
    InRegisterWindow([] {
        PhoneEdit.Text(FakeFreePhone);
        ClickButton(SendCodeButton);
        EXPECT_TRUE(SendCodeButton.Disable());
    });
    InRegisterWindow([&] {
        EXPECT_TRUE(WaitUntil([&] { return answer.Answered() == 1; }, 8000));
        EXPECT_EQ(answer.Text(), QStringLiteral("发送成功"));
        PumpFor(1300);
        EXPECT_EQ(SendCodeButton.Text(), "发送验证码");
        EXPECT_FALSE(SendCodeButton.Disable());
        EXPECT_TRUE(SubmitRegisterButton.Disable());
    });
}
