#include "service/ChannelPage.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "common/DelayPumping.h"
#include "common/FetchPicture.h"
#include "common/JsonReader.h"
#include "common/Threads.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/ChannelTiles.h"
#include "service/ListPageViews.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/ServerScriptWire.h"

namespace {

constexpr int TileCount = 10;
constexpr int GridLeft = 20;
constexpr int GridTop = 65;
constexpr int GridStep = 90;
constexpr int TileSize = 60;
constexpr int TilesPerRow = 4;

// Two loaders may run at once (a paging click during the first load): each lays out its own
// reply, one after the other.
std::mutex LayoutLock;
// Counts the pages laid out (under LayoutLock); a tile picture that arrives after a later page
// replaced its tile is dropped.
unsigned LaidOutPages = 0;
// Counts the loads that have finished their page, player bar included.
std::atomic<int> FinishedPages{0};

void SetPlayerBarTexts(const std::string& title, const std::string& status)
{
    TitleLabel.Text(title);
    StatusLabel.Text(status);
    TitleLabel.Tips(title);
    StatusLabel.Tips(status);
}

void ShowPagingControls(bool visible)
{
    PrevPageButton.Visible(visible);
    PrevPageLabel.Visible(visible);
    NextPageButton.Visible(visible);
    NextPageLabel.Visible(visible);
}

void PlaceWindowAndPanel(int windowHeight, int panelTop)
{
    MainWindow.Height(windowHeight);
    PlayerPanel.Width(380);
    PlayerPanel.Height(70);
    PlayerPanel.Top(panelTop);
}

// "上一页" leads somewhere only above page 1.
void UpdatePrevPageButton()
{
    PrevPageButton.Disable(ChannelPage <= 1);
}

void RetryAfterFailure()
{
    PlaceWindowAndPanel(415, 345);
    SetPlayerBarTexts("获取数据失败", "重试中...");
    DelayPumping(2000);
    if (!WorkerStopped())
        StartThread(LoadChannelPage);
}

// Each tile fetches its own picture after the page is laid out, so a slow picture holds up
// neither the page nor the other tiles.
void FetchTilePicture(int n, const std::string& url, unsigned page)
{
    const std::string picture = FetchPicture(url);
    if (picture.empty() || WorkerStopped())
        return;
    std::lock_guard layout(LayoutLock);
    if (LaidOutPages == page)
        ChannelTiles[n].Image(picture);
}

void CreateTile(int n, int left, int top, const JsonReader& reader, int index)
{
    const std::string item = "result.data[" + std::to_string(index) + "].";
    const std::string name = reader.GetText(item + "name");
    const std::string pictureUrl = reader.GetText(item + "pic_100");

    NewObj& tile = ChannelTiles[n];
    tile.Create(MainPages[1].GetHandle(), left, top, TileSize, TileSize, "", 0xFFFFFFFF, ToArgb(0xFF8800), 0xFFFFFFFF);
    // Clickable as soon as it is there, not once the whole page is.
    tile.BindClick([n] {
        OnChannelTileClick(n);
        return 0;
    });
    if (!pictureUrl.empty())
        StartThread([n, pictureUrl, page = LaidOutPages] { FetchTilePicture(n, pictureUrl, page); });
    tile.Tips(name);
    LabelStyle style;
    style.crText = 0xFF000000;
    Label& label = ChannelTileLabels[n];
    label.Create(MainPages[1].GetHandle(), left - 3, top + 40, 66, 60, name, style);
    label.Tips(name);
    tile.Flags(reader.GetText(item + "id"));
    tile.Redraw();
    label.Redraw();
}

void LayOutPage(const JsonReader& reader, int count)
{
    ++LaidOutPages;
    for (int n = 1; n <= TileCount; ++n) {
        ChannelTiles[n].Destroy();
        ChannelTileLabels[n].Destroy();
    }
    // The grid holds ten tiles; a longer reply shows its first ten channels.
    count = std::min(count, TileCount);
    // The paging controls stand in the third row, so the window needs its full height even
    // for a single row; a panel placed by an earlier page stays where it is.
    if (count <= TilesPerRow && PlayerPanel.Width() == 0)
        PlaceWindowAndPanel(450, 380);
    int left = GridLeft;
    int top = GridTop;
    int column = 0;
    for (int n = 1; n <= count; ++n) {
        if (column == TilesPerRow) {
            column = 0;
            top += GridStep;
            left = GridLeft;
            PlaceWindowAndPanel(450, 380);
        }
        ++column;
        CreateTile(n, left, top, reader, n - 1);
        left += GridStep;
    }
}

void RestorePlayerBar()
{
    if (CurrentSoundId.Get().empty()) {
        SetPlayerBarTexts("「lumo流萤」", "颠覆你的听觉体验");
        return;
    }
    SetPlayerBarTexts(InfoTitleLabel.Text(), InfoUploaderLabel.Flags());
}

} // namespace

void LoadChannelPage()
{
    const int page = ChannelPage;
    JsonReader reader;
    InitJsonReader(reader);
    if (!reader.Parse(RequestChannelPage(page))) {
        RetryAfterFailure();
        return;
    }
    if (WorkerStopped())
        return;

    std::lock_guard layout(LayoutLock);
    const int count = reader.Count("result.data");
    if (count < 1) {
        // Past the last page: back to the page still on show.
        --ChannelPage;
        UpdatePrevPageButton();
        ShowPagingControls(true);
        return;
    }
    LayOutPage(reader, count);
    ShowPagingControls(true);
    RestorePlayerBar();
    ++FinishedPages;
}

int ChannelPagesShown()
{
    return FinishedPages.load();
}

void PreviousChannelPage()
{
    if (ChannelPage <= 1) {
        UpdatePrevPageButton();
        return;
    }
    ShowPagingControls(false);
    --ChannelPage;
    StartThread(LoadChannelPage);
    UpdatePrevPageButton();
}

void NextChannelPage()
{
    ShowPagingControls(false);
    ++ChannelPage;
    StartThread(LoadChannelPage);
    UpdatePrevPageButton();
}

void OnChannelTileClick(int n)
{
    StationSlot = n;
    StartStationThen(ShowSongListView);
}
