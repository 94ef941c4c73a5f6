#include "service/Collection.h"

#include "common/DelayPumping.h"
#include "common/Threads.h"
#include "common/WhenDone.h"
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
    // The pauses are posted steps: a box opened meanwhile must not hold the save back.
    StepAfter(20, [] {
        const bool saved = SaveCollectionFile();
        StepAfter(20, [saved] {
            // A file that kept the old rows (a full or read-only disk) would bring the deleted song
            // back: the list stays as the listener left it, and the next save that works writes it.
            if (saved)
                LoadCollectionFile();
            else
                RenumberCollectionRows();
        });
    });
}
