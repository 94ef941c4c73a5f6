#include <string>

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/toolkit/boxes/OpenBoxes.h"
#include "platform/toolkit/boxes/PopupMenu.h"
#include "platform/toolkit/boxes/ShowInputBox.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "platform/toolkit/host/HostWindow.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

// Runs `then` on the UI thread once a box or menu is up (it runs inside that one's loop).
void OnceShown(std::function<void()> then)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, then] {
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            return;
        poll->deleteLater();
        then();
    });
    poll->start(10);
}

} // namespace

// The window that owns a box or a menu is destroyed while that one runs its loop (the exit closes
// the main window from inside whatever loop runs then): the box goes with it, and its caller
// gets the answer of a box closed without a button.
TEST(ToolkitOpenBoxes, AnOwnerDestroyedUnderItsBoxOrMenuTakesItAlong)
{
    {
        ToolkitHost host;
        OnceShown([&] { delete WidgetOfHandle(host.handle); });
        EXPECT_EQ(ShowToolkitMessageBox(host.handle, "text", 1, "提示"), MessageBoxResult::Cancel);
        EXPECT_FALSE(IsWindow(host.handle));
    }
    {
        ToolkitHost host;
        PopupMenu menu;
        int ran = 0;
        menu.AddItem("下一首", {}, MenuItemState::Normal, [&] { return ++ran; });
        OnceShown([&] { delete WidgetOfHandle(host.handle); });
        EXPECT_EQ(menu.Popup(WidgetOfHandle(host.handle)), 0);
        EXPECT_EQ(ran, 0);
    }
}

// The exit dismisses every box still open, nested ones too, and from then on none shows.
TEST(ToolkitOpenBoxes, DismissedForGoodTheOpenBoxesCloseAndLaterOnesAnswerAtOnce)
{
    ToolkitHost host;
    bool inputAnswered = false;
    bool inputConfirmed = true;
    // Inside the message box's loop an input box opens; inside that one's, the exit comes.
    OnceShown([&] {
        OnceShown([] {
            if (qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
                DismissBoxesForGood();
        });
        std::string text = "歌曲";
        inputConfirmed = ShowInputBox("名称：", "新文件重名", text);
        inputAnswered = true;
    });
    EXPECT_EQ(ShowToolkitMessageBox(host.handle, "text", 0, "公告", MessageBoxIcon::None, {{0, "确认"}}), 0);
    EXPECT_TRUE(inputAnswered);
    EXPECT_FALSE(inputConfirmed);
    EXPECT_TRUE(BoxesDismissedForGood());

    // Later ones never show: each answers as closed (one that showed is closed here, and told).
    bool shown = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWidget* box : {QApplication::activeModalWidget(), QApplication::activePopupWidget()})
            if (box) {
                shown = true;
                box->close();
            }
    });
    guard.start(20);
    std::string text = "歌曲";
    EXPECT_EQ(ShowToolkitMessageBox(host.handle, "text", 1, "提示"), MessageBoxResult::Cancel);
    EXPECT_FALSE(ShowInputBox("名称：", "新文件重名", text));
    PopupMenu menu;
    menu.AddItem("下一首");
    EXPECT_EQ(host.window.ShowMenuAt(menu), 0);
    EXPECT_FALSE(shown);
}
