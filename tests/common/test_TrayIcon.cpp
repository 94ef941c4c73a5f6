#include "common/TrayIcon.h"

#include <memory>
#include <string>
#include <vector>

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
    Q_EMIT tray.NativeIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(codes.empty());

    tray.SetEventHandler([&](int code) { codes.push_back(code); });
    Q_EMIT tray.NativeIcon()->activated(QSystemTrayIcon::DoubleClick);
    Q_EMIT tray.NativeIcon()->activated(QSystemTrayIcon::Context);
    Q_EMIT tray.NativeIcon()->activated(QSystemTrayIcon::Trigger);
    owner.reset();
    EXPECT_EQ(codes, (std::vector<int>{515, 517, 514, 1130}));

    auto second = std::make_unique<Owner>();
    tray.Delete();
    ASSERT_EQ(tray.Add(second->handle, ProgramIco(), "LUMO流萤"), 1);
    tray.Delete();
    second.reset(); // deleted: the owner's end no longer reaches the handler
    EXPECT_EQ(codes.size(), 4u);
}
