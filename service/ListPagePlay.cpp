#include "service/ListPagePlay.h"

#include <functional>

#include "common/Threads.h"
#include "common/WhenDone.h"
#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/ListPageControls.h"
#include "shell/AppGlobals.h"
#include "shell/TimerNames.h"

namespace {

// A row's start: it opens the song and calls `done` once it has, maybe in later posted steps.
using RowStart = std::function<void(std::function<void()> done)>;

// Stops the song, takes the row as the queue position and lets `start` open it. Each wait is a
// posted step, so that a box or window opened meanwhile cannot hold the song back; the busy
// flag holds until the last step, so a second double-click in between is still ignored.
void PlayRow(const ListBox& list, const std::function<void()>& setSource, RowStart start)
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
    StepAfter(10, [row, start = std::move(start)] {
        Audio.FreeStream(StreamHandle);
        StepAfter(10, [row, start] {
            QueuePos = row;
            start([] { StepAfter(1000, [] { ListPlayBusy = 0; }); });
        });
    });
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
        [](std::function<void()> done) {
            PlayMode = 1;
            StepAfter(500, [done] {
                PlayNextFromCollection();
                done();
            });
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
        [](std::function<void()> done) {
            // PlayMode stays: after a song fetched by its id the player keeps repeating it.
            StepAfter(10, [done] {
                StepAfter(200, [done] {
                    // The rows are those of the last list that arrived: a station reload still
                    // under way (its late reply is dropped now) or failed must not leave the row
                    // without its list.
                    if (FromUploaderList != 1)
                        ReturnToShownPlaylist();
                    if (FromUploaderList == 1) {
                        PlayNextFromSongList();
                        done();
                    } else if (ChosenStation() == 11) {
                        PlayNextFromHotListThen(done);
                    } else {
                        PlayNextFromChannelThen(done);
                    }
                });
            });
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
        [](std::function<void()> done) {
            PlayMode = 1;
            StepAfter(500, [done] {
                StartThread(PlayNextFromLikes);
                done();
            });
        });
}
