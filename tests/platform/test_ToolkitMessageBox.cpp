#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <QAbstractButton>
#include <QImage>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/toolkit/boxes/PopupMenu.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

// Once the modal box shows (its nested loop runs the timer), lets the check look
// at it and clicks the button with the caption.
void ClickBoxButtonSoon(const QString& caption, std::function<void(QWidget*)> check = {})
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, caption, check] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (auto* button : box->findChildren<QAbstractButton*>())
            if (button->text() == caption) {
                poll->deleteLater();
                if (check)
                    check(box);
                button->click();
                return;
            }
    });
    poll->start(10);
}

// A worker asking for a box waits while it runs on the UI thread, and gets the
// code of the clicked button.
TEST(ToolkitMessageBox, WorkerGetsTheClickedCode)
{
    ToolkitHost host;
    auto answer = std::async(std::launch::async, [&] {
        return ShowToolkitMessageBox(host.handle, "当前版本:3.6\r\n<b>最新</b>", 0, "检测到新版本",
                                     MessageBoxIcon::Information, {{1, "下次再说"}, {0, "更新版本"}});
    });
    QStringList texts;
    ClickBoxButtonSoon(QStringLiteral("更新版本"), [&](QWidget* box) {
        for (auto* label : box->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            texts << label->text();
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("当前版本:3.6\n<b>最新</b>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("检测到新版本")));
}

// On the UI thread the box runs a nested loop; button sets give their codes, and
// closing the box answers 取消 when there is one.
TEST(ToolkitMessageBox, ButtonSetsAndDismissal)
{
    struct Case
    {
        int set;
        QString click;
        int code;
    };
    const Case cases[] = {
        {0, QStringLiteral("确认"), 0},   {1, QStringLiteral("取消"), 1},   {2, QStringLiteral("重试"), 3},
        {3, QStringLiteral("是(&Y)"), 5}, {4, QStringLiteral("否(&N)"), 6}, {5, QStringLiteral("重试"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ClickBoxButtonSoon(c.click);
        EXPECT_EQ(ShowToolkitMessageBox(0, "text", c.set, "提示"), c.code);
    }
    QTimer::singleShot(50, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowToolkitMessageBox(0, "text", 1, "提示"), 1);
}

// A notice of 4,000,000 characters on 50,000 lines: the box shows its first 30 lines, cut to
// at most 2000 characters, and fits the screen.
TEST(ToolkitMessageBox, AHugeTextIsCutToWhatTheBoxShows)
{
    std::string text;
    for (int line = 0; line < 50000; ++line)
        text += std::string(79, 'a') + "\n";
    QString shown;
    int boxHeight = 0;
    ClickBoxButtonSoon(QStringLiteral("确认"), [&](QWidget* box) {
        boxHeight = box->height();
        for (auto* label : box->findChildren<QLabel*>())
            if (label->text().size() > shown.size())
                shown = label->text();
    });
    EXPECT_EQ(ShowToolkitMessageBox(0, text, 0, "公告"), 0);
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 25); // 25 lines of 80 make the 2000 characters
    EXPECT_EQ(shown.size(), 2001);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LT(boxHeight, QGuiApplication::primaryScreen()->availableGeometry().height());
}

// Items keep their positions; the caption item is a heading that is never chosen;
// a chosen item runs its handler.
TEST(ToolkitMessageBox, AOneLineTextStandsCentredOnTheIcon)
{
    ToolkitHost host;
    for (int icon : {MessageBoxIcon::Error, MessageBoxIcon::Information}) {
        SCOPED_TRACE(icon);
        int discCentre = -1000, textCentre = 1000;
        ClickBoxButtonSoon(QStringLiteral("确认"), [&](QWidget* box) {
            const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The icon's disc: its saturated colour in the left column beside the text.
            int top = -1, bottom = -1;
            for (int y = 36; y < shown.height(); ++y)
                for (int x = 0; x < 60 && x < shown.width(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    if (c.saturation() > 150 && c.value() > 150) {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
                }
            discCentre = (top + bottom) / 2;
            // The text's ink: the dark pixels right of the icon, above the buttons.
            int inkTop = -1, inkBottom = -1;
            for (int y = 36; y < shown.height() - 44; ++y)
                for (int x = 64; x < shown.width(); ++x)
                    if (qGray(shown.pixel(x, y)) < 110) {
                        inkTop = inkTop < 0 ? y : inkTop;
                        inkBottom = y;
                    }
            textCentre = (inkTop + inkBottom) / 2;
        });
        ShowToolkitMessageBox(host.handle, "歌曲id不正确", 0, "错误", icon);
        EXPECT_LE(std::abs(discCentre - textCentre), 2) << "disc " << discCentre << ", text " << textCentre;
    }
}

TEST(ToolkitMenu, ItemsAndChoice)
{
    ToolkitHost host;
    PopupMenu menu;
    int ran = 0;
    EXPECT_EQ(menu.AddItem("LUMO流萤", {}, MenuItemState::Caption), 1);
    EXPECT_EQ(menu.AddItem(" 下一首 ", {}, 0, [&] { return ++ran, 0; }), 2);
    EXPECT_EQ(menu.AddItem("退出程序", {}, MenuItemState::Disabled, [&] { return ran += 10, 0; }), 3);
    EXPECT_TRUE(menu.ItemText(3, "显示窗口"));
    EXPECT_FALSE(menu.ItemText(4, "x"));
    EXPECT_EQ(menu.ItemText(3), "显示窗口");
    EXPECT_EQ(menu.ItemState(3), MenuItemState::Disabled);

    QTimer::singleShot(50, [&] {
        auto* shown = qobject_cast<QMenu*>(menu.ShownWidget());
        ASSERT_NE(shown, nullptr);
        const auto actions = shown->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_FALSE(actions[0]->isEnabled());
        EXPECT_FALSE(actions[2]->isEnabled());
        EXPECT_EQ(actions[1]->text(), QStringLiteral(" 下一首 "));
        shown->setActiveAction(actions[1]);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    EXPECT_EQ(host.window.ShowMenuAt(menu), 2);
    EXPECT_EQ(ran, 1);

    // Once the program has begun to exit, menus no longer show.
    BlockToolkitEvents(true);
    EXPECT_EQ(host.window.ShowMenuAt(menu), 0);
    BlockToolkitEvents(false);
}

} // namespace
