#include "service/Collection.h"

#include "common/DelayPumping.h"
#include "common/Threads.h"
#include "platform/toolkit/controls/ListBox.h"
#include "playback/PlayState.h"
#include "service/CollectionFile.h"
#include "service/CollectionRows.h"
#include "service/ListPageControls.h"
#include "service/SongRow.h"
#include "shell/MainWindowControls.h"

namespace {

void Collect(const SongRow& row)
{
    if (CollectRow(row))
        StartThread(SaveCollectionFile);
}

void CollectSelected(const ListBox& source)
{
    const int selected = source.SelectedRow();
    if (selected == 0)
        return;
    Collect(ReadSongRow(source, selected));
}

} // namespace

void AddSongToCollection()
{
    CollectSelected(SongList);
}

void AddLikeToCollection()
{
    CollectSelected(LikesList);
}

void CollectCurrentSong()
{
    // The button answers every click, also for a song already collected.
    CollectButton.Text("成功");
    DelayPumping(1000);
    CollectButton.Text("收藏");
    SongRow row;
    row.sourceUrl = CurrentSourceUrl.Get();
    row.name = TitleLabel.Text();
    row.uploader = StatusLabel.Text();
    row.songId = CurrentSoundId.Get();
    Collect(row);
}

void DeleteFromCollection()
{
    DeleteCollectionRow(CollectionList.SelectedRow());
    // The save and the renumbering run on a worker: a collection of tens of megabytes takes a
    // while to write, and the window goes on meanwhile (a box opened meanwhile holds nothing
    // back either).
    StartThread([] {
        DelayPumping(20);
        const bool saved = SaveCollectionFile();
        DelayPumping(20);
        // Loading the file just written would give back the same rows, numbered 1 to n and
        // unmarked (every field reads back as it was written), after holding the whole
        // collection twice more and refilling the list: the rows are renumbered and unmarked in
        // place instead. A file that kept the old rows (a full or read-only disk) would have
        // brought the deleted song back: the list stays as the listener left it, numbered anew,
        // and the next save that works writes it.
        RenumberCollectionRows(saved);
    });
}
