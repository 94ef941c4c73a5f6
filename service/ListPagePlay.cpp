#include "service/ListPagePlay.h"

#include <functional>

#include "common/DelayPumping.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/ListPageControls.h"
#include "shell/AppGlobals.h"
#include "shell/TimerNames.h"

namespace {

// Stops the song, takes the row as the queue position and lets `start` open it; the busy flag
// holds for the whole run, so its waits cannot let a second double-click in.
void PlayRow(const ListBox& list, const std::function<void()>& setSource, const std::function<void()>& start)
{
    const int row = list.SelectedRow();
    if (row == 0)
        return;
    int idle = 0;
    if (!ListPlayBusy.compare_exchange_strong(idle, 1))
        return;
    setSource();
    NewPlayGeneration();
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    DelayPumping(10);
    Audio.FreeStream(StreamHandle);
    DelayPumping(10);
    QueuePos = row;
    start();
    DelayPumping(1000);
    ListPlayBusy = 0;
}

} // namespace

void PlayFromCollection()
{
    PlayRow(
        CollectionList,
        [] {
            FromCollection = 1;
            FromLikesList = 0;
            FromUploaderList = 0;
        },
        [] {
            PlayMode = 1;
            DelayPumping(500);
            PlayNextFromCollection();
        });
}

void PlayFromSongList()
{
    PlayRow(
        SongList,
        [] {
            FromCollection = 0;
            FromLikesList = 0;
        },
        [] {
            // PlayMode stays: after a song fetched by its id the player keeps repeating it.
            DelayPumping(10);
            DelayPumping(200);
            // The rows are those of the last list that arrived: a station reload still under way
            // (its late reply is dropped now) or failed must not leave the row without its list.
            if (FromUploaderList != 1)
                ReturnToShownPlaylist();
            if (FromUploaderList == 1)
                PlayNextFromSongList();
            else if (ChosenStation() == 11)
                PlayNextFromHotList();
            else
                PlayNextFromChannel();
        });
}

void PlayFromLikesList()
{
    PlayRow(
        LikesList,
        [] {
            FromCollection = 0;
            FromLikesList = 1;
            FromUploaderList = 0;
        },
        [] {
            PlayMode = 1;
            DelayPumping(500);
            StartThread(PlayNextFromLikes);
        });
}
