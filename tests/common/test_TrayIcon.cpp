#include "common/TrayIcon.h"

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ResourceBytes.h"
#include "tests/support/Wait.h"

namespace {

std::string ProgramIco()
{
    return ResourceBytes("icons/lumo.ico");
}

// The icon's activation as the tray gives it; the tray hands it on queued, once the click is done.
void Activate(QSystemTrayIcon* icon, QSystemTrayIcon::ActivationReason reason)
{
    Q_EMIT icon->activated(reason);
    QCoreApplication::sendPostedEvents(icon, QEvent::MetaCall);
}

struct Owner
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    WindowHandle handle = RegisterWindowHandle(widget.get());
};

} // namespace

TEST(TrayIcon, ProgramIconDecodesAndBrokenEntriesGiveNone)
{
    const std::string ico = ProgramIco();
    ASSERT_FALSE(ico.empty());
    int w = 0, h = 0;
    const QImage image = TrayIcon::IconFromIcoBytes(ico, 0, &w, &h);
    EXPECT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);

    EXPECT_TRUE(TrayIcon::IconFromIcoBytes(ico, 1).isNull());               // no second entry in the bytes
    EXPECT_TRUE(TrayIcon::IconFromIcoBytes(ico.substr(0, 40), 0).isNull()); // image cut off
    std::string badOffset = ico;
    badOffset[6 + 12] = '\xff';
    badOffset[6 + 15] = '\x7f';
    EXPECT_TRUE(TrayIcon::IconFromIcoBytes(badOffset, 0).isNull());
    EXPECT_TRUE(TrayIcon::IconFromIcoBytes("", 0).isNull());
}

TEST(TrayIcon, AddNeedsALiveOwnerAndCutsTheTip)
{
    TrayIcon tray;
    EXPECT_EQ(tray.Add(0, ProgramIco(), "LUMO流萤"), 0);
    EXPECT_FALSE(tray.IsAdded());

    Owner owner;
    ASSERT_EQ(tray.Add(owner.handle, ProgramIco(), "LUMO流萤"), 1);
    EXPECT_EQ(tray.Tip(), "LUMO流萤");
    EXPECT_EQ(tray.Owner(), owner.handle);
    EXPECT_EQ(tray.Add(owner.handle, ProgramIco(), "again"), 0); // one icon per object

    // 126 ASCII bytes then a double-byte character: the character would cross 127, so it goes.
    EXPECT_EQ(tray.SetTip(std::string(126, 'a') + "流萤"), 1);
    EXPECT_EQ(tray.Tip(), std::string(126, 'a'));
    EXPECT_EQ(tray.SetTip(std::string(200, 'b')), 1);
    EXPECT_EQ(tray.Tip(), std::string(127, 'b'));
    EXPECT_EQ(tray.NativeIcon()->toolTip(), QString(127, QLatin1Char('b')));

    EXPECT_EQ(tray.Delete(), 1);
    EXPECT_EQ(tray.Delete(), 0);
    EXPECT_FALSE(tray.IsAdded());
    EXPECT_EQ(tray.Owner(), 0);
    EXPECT_EQ(tray.NativeIcon(), nullptr);
    EXPECT_EQ(tray.SetTip("x"), 0);
}

TEST(TrayIcon, MouseEventsAndOwnerEndReachTheHandlerUntilDeleted)
{
    TrayIcon tray;
    auto owner = std::make_unique<Owner>();
    std::vector<int> codes;
    tray.SetEventHandler([&](int code) { codes.push_back(code); }); // no owner yet: ignored
    ASSERT_EQ(tray.Add(owner->handle, ProgramIco(), "LUMO流萤"), 1);
    Activate(tray.NativeIcon(), QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(codes.empty());

    tray.SetEventHandler([&](int code) { codes.push_back(code); });
    Activate(tray.NativeIcon(), QSystemTrayIcon::DoubleClick);
    Activate(tray.NativeIcon(), QSystemTrayIcon::Context);
    Activate(tray.NativeIcon(), QSystemTrayIcon::Trigger);
    owner.reset();
    EXPECT_EQ(codes, (std::vector<int>{515, 517, 514, 1130}));

    auto second = std::make_unique<Owner>();
    tray.Delete();
    ASSERT_EQ(tray.Add(second->handle, ProgramIco(), "LUMO流萤"), 1);
    tray.Delete();
    second.reset(); // deleted: the owner's end no longer reaches the handler
    EXPECT_EQ(codes.size(), 4u);
}

TEST(TrayIcon, AHandlerRunsAfterTheIconsClickAndMayRemoveTheIcon)
{
    // The tray menu's "退出程序" removes the icon; on an XEmbed tray that frees the icon's widget,
    // so the handler must not run inside the click that widget is handling, and the icon itself
    // must outlive the handler.
    TrayIcon tray;
    Owner owner;
    ASSERT_EQ(tray.Add(owner.handle, ProgramIco(), "LUMO流萤"), 1);
    QPointer<QSystemTrayIcon> icon = tray.NativeIcon();
    int handled = 0;
    bool livedThroughTheHandler = false;
    tray.SetEventHandler([&](int code) {
        if (code != 517)
            return;
        ++handled;
        tray.Delete();
        livedThroughTheHandler = !icon.isNull();
    });
    Q_EMIT icon->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(handled, 0) << "the handler ran inside the tray's own click";
    QCoreApplication::sendPostedEvents(icon, QEvent::MetaCall);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(livedThroughTheHandler);
    EXPECT_FALSE(icon.isNull()) << "the icon was freed inside the handler of its own click";
    EXPECT_EQ(tray.NativeIcon(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(icon.isNull()) << "the removed icon was never freed";
}
