/*
 * Tests the main window's list page against a fake service. It covers the tabs, lists, columns and
 * context menus as built; tab and page switching; which menu items are enabled in each state;
 * double-click playback from each list; and reading a row while another thread refills the list.
 * Before each test the fixture starts the fake for all hosts, then binds and builds the main
 * window, and it stops the fake afterwards. Its helpers make rows from the fake catalogue's songs,
 * with stream URLs on the fake's port. EnabledItems reads a menu's item states from a timer that
 * fires inside the menu's own loop.
 */
#include "service/ListPage.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/DelayPumping.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlayState.h"
#include "service/AccountState.h"
#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/ListPagePlay.h"
#include "service/ListPageViews.h"
#include "service/SongRow.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControls.h"
#include "shell/TimerNames.h"
#include "tests/support/BoxOpenMeanwhile.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeCatalogueJson.h"

namespace {

class ListPageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The fake is started before the window is bound and built. ASSERT_GT ends the set-up
        // early when StartFakeForAllHosts returns no positive count.
        ASSERT_GT(StartFakeForAllHosts(m_fake), 0);
        BindTestMainWindow();
        BuildMainWindow();
    }
    void TearDown() override { m_fake.Stop(); }

    // A row of a catalogue song, its stream on the fake.
    SongRow CatalogueRow(int index, int number)
    {
        const FakeSong& song = FakeCatalogue::Shared().Songs().at(index);
        // The Host header is what FakeSongSourceUrl builds the stream URL from, so the row's
        // source points at the fake's port on 127.0.0.1. The row's uploader is the fixed "上传者" and
        // its data is 0, whatever the catalogue holds.
        FakeRequest request;
        request.headers = {{"Host", "127.0.0.1:" + std::to_string(m_fake.Port())}};
        return {
            FakeSongSourceUrl(request, song), std::to_string(number), song.name, "上传者", std::to_string(song.id), 0};
    }

    void FillList(ListBox& list, int rows)
    {
        // Rows are numbered from 1 and take the catalogue's first `rows` songs in order; at()
        // throws if the catalogue holds fewer.
        for (int i = 0; i < rows; ++i)
            AppendSongRow(list, CatalogueRow(i, i + 1));
    }

    FakeService m_fake;
};

// Pops a menu through `show`, reads which items are enabled and closes it unchosen.
// Empty when no menu showed.
std::vector<bool> EnabledItems(PopupMenu& menu, const std::function<int()>& show)
{
    std::vector<bool> enabled;
    // The timer is armed before show() because show() blocks in the menu's own loop. The 50 ms
    // callback runs inside that loop, reads the shown menu's actions and closes it, which lets
    // show() return. With no menu shown it returns at once and `enabled` stays empty.
    QTimer::singleShot(50, [&] {
        auto* shown = qobject_cast<QMenu*>(menu.ShownWidget());
        if (!shown)
            return;
        for (QAction* action : shown->actions())
            enabled.push_back(action->isEnabled());
        shown->close();
    });
    // A return of 0 means the menu closed with nothing chosen.
    EXPECT_EQ(show(), 0);
    // 80 ms outlasts the 50 ms timer. So the callback, which captures locals by reference, has run
    // before they go out of scope, even when no menu blocked show().
    PumpFor(80);
    return enabled;
}

using Enabled = std::vector<bool>;

} // namespace

TEST_F(ListPageTest, BuildsTabsListsColumnsAndMenus)
{
    EXPECT_FALSE(MainPages[5].Visible());
    const Button* tabs[] = {&CollectionTab, &SongListTab, &LikesTab};
    const int lefts[] = {7, 128, 249};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs[i]->Left(), lefts[i]);
        EXPECT_EQ(tabs[i]->Width(), 116);
        // The disabled tab is the selected one; after building, only the song-list tab is.
        EXPECT_EQ(tabs[i]->Disable(), i == 1);
    }
    EXPECT_EQ(SearchButton.Left(), 200);
    EXPECT_EQ(MoreResultsButton.Left(), 305);
    EXPECT_TRUE(MoreResultsButton.Disable());
    EXPECT_EQ(LoginEdits[2].Left(), 70);
    EXPECT_EQ(LoginButton.Top(), 95);
    EXPECT_EQ(AutoLoginCheck.Left(), 90);
    EXPECT_EQ(LoginEdits[2].InputType(), EditInputType::Password);

    EXPECT_TRUE(SongList.Visible());
    for (BaseControl* hidden : {static_cast<BaseControl*>(&CollectionList), static_cast<BaseControl*>(&LikesList),
                                static_cast<BaseControl*>(&AccountPanel), static_cast<BaseControl*>(&LoginPanel)})
        EXPECT_FALSE(hidden->Visible());
    for (ListBox* list : {&SongList, &CollectionList, &LikesList})
        EXPECT_EQ(list->ColumnCount(), 5);

    EXPECT_EQ(CollectionMenu.Count(), 3);
    EXPECT_EQ(SongListMenu.ItemText(3), "查看");
    EXPECT_EQ(LikesMenu.ItemText(5), "注销");
}

TEST_F(ListPageTest, TabsAndPageSwitches)
{
    struct TabCase
    {
        void (*handler)();
        int loggedIn;
        Button* selected;
        std::vector<BaseControl*> shown;
    };
    const TabCase cases[] = {
        {ShowCollectionView, 0, &CollectionTab, {&CollectionList}},
        {ShowLikesView, 0, &LikesTab, {&LoginPanel}},
        {ShowLikesView, 1, &LikesTab, {&AccountPanel, &LikesList}},
        {ShowSongListView, 1, &SongListTab, {&SongList}},
    };
    BaseControl* all[] = {&CollectionList, &SongList, &LikesList, &AccountPanel, &LoginPanel};
    for (const TabCase& c : cases) {
        LoggedIn = c.loggedIn;
        // For example, ShowLikesView shows only LoginPanel when LoggedIn is 0, and AccountPanel
        // with LikesList when it is 1.
        c.handler();
        for (Button* tab : {&CollectionTab, &SongListTab, &LikesTab})
            EXPECT_EQ(tab->Disable(), tab == c.selected);
        for (BaseControl* control : all) {
            // A control must be visible exactly when the case lists it, so every control not
            // listed must be hidden.
            const bool expected = std::find(c.shown.begin(), c.shown.end(), control) != c.shown.end();
            EXPECT_EQ(control->Visible(), expected);
        }
    }

    auto pagesShown = [] {
        std::vector<int> shown;
        for (int page : {1, 2, 5, 6})
            if (MainPages[page].Visible())
                shown.push_back(page);
        return shown;
    };
    // From the built window, the first toggle shows page 5 alone and the second returns to pages 1
    // and 6, with the button's text and the cover's tip changing each time.
    ToggleListPage();
    EXPECT_EQ(pagesShown(), std::vector<int>({5}));
    EXPECT_EQ(ListToggleButton.Text(), "频道列表");
    ToggleListPage();
    EXPECT_EQ(pagesShown(), std::vector<int>({1, 6}));
    EXPECT_EQ(ListToggleButton.Text(), "播放列表");
    EXPECT_EQ(CoverImage.Tips(), "点击查看详情");

    ToggleListPage();
    // Toggling back to pages 1 and 6 first, the details toggle then leaves page 2 alone; a second
    // details toggle restores pages 1 and 6.
    ToggleDetailsPage();
    EXPECT_EQ(pagesShown(), std::vector<int>({2}));
    EXPECT_EQ(ListToggleButton.Text(), "播放列表");
    EXPECT_EQ(CoverImage.Tips(), "点击返回频道");
    ToggleDetailsPage();
    EXPECT_EQ(pagesShown(), std::vector<int>({1, 6}));
    EXPECT_EQ(CoverImage.Tips(), "点击查看详情");
}

TEST_F(ListPageTest, ContextMenuItemStates)
{
    // The collection: no row, no menu; "同步" needs a login and the likes (not a search).
    FillList(CollectionList, 2);
    EXPECT_EQ(EnabledItems(CollectionMenu, ShowCollectionMenu), Enabled());
    CollectionList.SelectedRow(1);
    struct SyncCase
    {
        int loggedIn, search;
        bool syncEnabled;
    };
    // "同步" (item 2) is enabled only when logged in and the likes list shows no search: (0,0) off,
    // (1,0) on, (1,1) off.
    for (const SyncCase& c : {SyncCase{0, 0, false}, SyncCase{1, 0, true}, SyncCase{1, 1, false}}) {
        LoggedIn = c.loggedIn;
        LikesListShowsSearch = c.search;
        EXPECT_EQ(EnabledItems(CollectionMenu, ShowCollectionMenu), Enabled({true, c.syncEnabled, true}));
    }

    // The song list before any station: the menu shows, its row items disabled, and the
    // hot recommendation becomes the station.
    StationSlot = 0;
    EXPECT_EQ(EnabledItems(SongListMenu, ShowSongListMenu), Enabled({false, true, false}));
    EXPECT_EQ(StationSlot, 11);
    FillList(SongList, 3);
    // Item 2 is disabled by hand beforehand; with a row selected it comes back enabled, so the
    // item states are set anew each time the menu shows.
    SongListMenu.ItemState(2, MenuItemState::Disabled);
    SongList.SelectedRow(2);
    EXPECT_EQ(EnabledItems(SongListMenu, ShowSongListMenu), Enabled({true, true, true}));

    // The likes list: row items follow the selection; delete and sync not for a search.
    LikesListShowsSearch = 0;
    // With no rows, items 1, 3 and 4 are off. With a row selected all five are on, and a shown
    // search turns items 3 and 4 off again.
    EXPECT_EQ(EnabledItems(LikesMenu, ShowLikesMenu), Enabled({false, true, false, false, true}));
    FillList(LikesList, 2);
    LikesList.SelectedRow(2);
    EXPECT_EQ(EnabledItems(LikesMenu, ShowLikesMenu), Enabled({true, true, true, true, true}));
    LikesListShowsSearch = 1;
    EXPECT_EQ(EnabledItems(LikesMenu, ShowLikesMenu), Enabled({true, true, false, false, true}));
}

TEST_F(ListPageTest, DoubleClickPlaysTheRowAndBlocksASecondOne)
{
    FillList(CollectionList, 3);
    FillList(LikesList, 3);

    // No selected row: nothing happens.
    PlayFromCollection();
    EXPECT_EQ(ListPlayBusy, 0);
    EXPECT_EQ(FromCollection, 0);

    CollectionList.SelectedRow(2);
    LikesList.SelectedRow(3);
    bool secondRan = false;
    int busyDuring = 0;
    // At 300 ms PlayFromCollection is still running, so the timer records ListPlayBusy as 1 and
    // the second double-click falls on the busy flag.
    QTimer::singleShot(300, [&] {
        busyDuring = ListPlayBusy;
        PlayFromLikesList();
        secondRan = true;
    });
    PlayFromCollection();
    ASSERT_TRUE(WaitUntil([] { return ListPlayBusy == 0; }, 8000));
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(busyDuring, 1);
    EXPECT_EQ(ListPlayBusy, 0);
    EXPECT_EQ(FromCollection, 1);
    EXPECT_EQ(FromLikesList, 0) << "the second double-click was ignored";
    EXPECT_EQ(PlayMode, 1);
    // The queue position follows the selected row, row 2. Play mode 1 and FromCollection 1 are set
    // by the collection's double-click.
    EXPECT_EQ(QueuePos, 2);

    const SongRow row = ReadSongRow(CollectionList, 2);
    EXPECT_TRUE(WaitUntil([&] { return CurrentSourceUrl.Get() == row.sourceUrl; }));
    EXPECT_EQ(CurrentSoundId.Get(), row.songId);
}

TEST_F(ListPageTest, SongListDoubleClickKeepsPlayModeAndPicksTheUploaderSource)
{
    FillList(SongList, 3);
    SongList.SelectedRow(3);
    PlayMode = 2;
    FromCollection = 1;
    FromUploaderList = 1;
    PlayFromSongList();
    ASSERT_TRUE(WaitUntil([] { return ListPlayBusy == 0; }, 8000));
    // Unlike the collection, this double-click leaves PlayMode at 2 and FromUploaderList at 1; it
    // clears FromCollection, and the queue position is row 3.
    EXPECT_EQ(PlayMode, 2);
    EXPECT_EQ(FromCollection, 0);
    EXPECT_EQ(FromUploaderList, 1);
    EXPECT_EQ(QueuePos, 3);
    const SongRow row = ReadSongRow(SongList, 3);
    EXPECT_TRUE(WaitUntil([&] { return CurrentSourceUrl.Get() == row.sourceUrl; }));
}

// A box opened while the double-click's steps run has a loop of its own: the row's song plays
// while the box is still open, and the click is done with by then.
TEST_F(ListPageTest, ABoxOpenedDuringADoubleClickDoesNotHoldTheSongBack)
{
    struct Case
    {
        const char* name;
        ListBox& list;
        void (*play)();
    };
    for (const Case& c :
         {Case{"collection", CollectionList, PlayFromCollection}, Case{"likes", LikesList, PlayFromLikesList},
          Case{"uploader's songs", SongList, PlayFromSongList}}) {
        SCOPED_TRACE(c.name);
        // The rows are cleared first, so row 2 is always the catalogue's second song, whatever an
        // earlier case left in the list.
        c.list.ClearRows();
        FillList(c.list, 2);
        c.list.SelectedRow(2);
        FromUploaderList = 1;
        const std::string id = ReadSongRow(c.list, 2).songId;
        EXPECT_TRUE(HappensWhileABoxIsOpen(c.play, [&] {
            // The condition must hold while the box is still open: the row's song is current, its
            // stream is active, and the busy flag is already down.
            return CurrentSoundId.Get() == id && Audio.IsActive(StreamHandle) == 1 && ListPlayBusy == 0;
        })) << "the song waited for the box to close";
        EXPECT_TRUE(WaitUntil([] { return ListPlayBusy == 0; }, 8000));
        // Playback is torn down between cases. Resetting CurrentSoundId to "" keeps the next
        // case's check from passing on the previous song.
        StopWindowTimer(MainHwnd, PlayerTickTimer);
        KillThread(PlayerThread.Get());
        Audio.FreeStream(StreamHandle);
        CurrentSoundId.Set("");
    }
}

// A loader refilling a list while a menu item reads the selected row: the row read is one
// song whole, never cells of two.
TEST_F(ListPageTest, ARowIsReadWholeWhileALoaderRefillsTheList)
{
    // Both rows carry number 1, so a row read from either can be told apart only by its song
    // fields.
    const SongRow songs[] = {CatalogueRow(0, 1), CatalogueRow(1, 1)};
    AppendSongRow(SongList, songs[0]);
    std::atomic<bool> reading{true};
    std::thread loader([&] {
        // The loader alternates the two songs as the list's only row, until `reading` drops or
        // after 200,000 refills.
        for (int k = 0; k < 200000 && reading; ++k) {
            SongList.ClearRows();
            AppendSongRow(SongList, songs[k % 2]);
        }
    });
    int mixed = 0;
    int read = 0;
    // At least 50,000 reads, and on until some found a row: on a loaded machine the loader can
    // hold the list empty through many of them (bounded all the same).
    for (int k = 0; (k < 50000 || read < 1000) && k < 2000000; ++k) {
        const SongRow row = ReadSongRow(SongList, 1);
        if (row.songId.empty())
            continue; // between the clearing and the new row
        ++read;
        const SongRow& song = row.songId == songs[0].songId ? songs[0] : songs[1];
        // The row is matched to a song by its id; a source, name or uploader that is not that
        // song's counts as a row mixed from two songs.
        mixed += row.sourceUrl != song.sourceUrl || row.name != song.name || row.uploader != song.uploader;
    }
    // The flag is lowered before join so the loader leaves its loop instead of running out all its
    // refills.
    reading = false;
    loader.join();
    EXPECT_GT(read, 0);
    EXPECT_EQ(mixed, 0) << "of " << read << " rows read";
}
