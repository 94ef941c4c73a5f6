#include "playback/PlaySources.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/JsonReader.h"
#include "common/Threads.h"
#include "common/WhenDone.h"
#include "common/WindowTimers.h"
#include "common/FetchPicture.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlayState.h"
#include "playback/Player.h"
#include "playback/PlaySong.h"
#include "service/ChannelTiles.h"
#include "service/ListPageControls.h"
#include "service/SongDetails.h"
#include "service/SongRow.h"
#include "service/StationPlaylists.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/TimerNames.h"

namespace {

// Serialises the last check of a generation with the song change it allows.
std::mutex songChangeLock;

void StopCurrentSong()
{
    KillThread(PlayerThread.Get());
    Audio.FreeStream(StreamHandle);
}

void DisableTransport()
{
    PlayPauseButton.Disable(true);
    CollectButton.Disable(true);
    PlayPauseButton.Text("播放");
}

void PlayNextFromStation(bool hot, unsigned generation, std::function<void()> done);

void RetryStation(bool hot, unsigned generation, int waitMs, std::function<void()> done)
{
    StepAfter(waitMs, [hot, generation, done = std::move(done)] {
        if (IsCurrentGeneration(generation))
            StartThread([hot, generation] { PlayNextFromStation(hot, generation, [] {}); });
        done();
    });
}

void RestartStation(bool hot, unsigned generation, std::function<void()> done)
{
    StationIdle = 1;
    StepAfter(hot ? 500 : 0, [generation, done = std::move(done)] {
        if (IsCurrentGeneration(generation))
            StartStationThen(done);
        else
            done();
    });
}

// Opens the station's entry QueuePos once its cover has come (fetched on a worker when this
// runs on the UI thread); the generation is checked again then, dropping a song overtaken meanwhile.
void OpenStationEntry(bool hot, unsigned generation, std::shared_ptr<const JsonReader> reader, const std::string& p,
                      std::function<void()> done)
{
    const std::string coverUrl = reader->GetText(p + (hot ? "].pic_100" : "].pic"));
    StepWhenDone<std::string>([coverUrl] { return FetchPicture(coverUrl); },
                              [hot, generation, reader, p, done = std::move(done)](std::string cover) {
                                  const std::string title = reader->GetText(p + "].name");
                                  SongToOpen song;
                                  song.title = title;
                                  song.caption =
                                      BaseCaption.Get() + (hot ? "  -  " + title + " - 热门推荐" : "  - " + title);
                                  song.uploader = reader->GetText(p + "].user.name");
                                  song.sourceUrl = reader->GetText(p + "].source");
                                  song.soundId = reader->GetText(p + "].id");
                                  song.cover = &cover;
                                  if (OpenSongIf(generation, song) && !hot)
                                      NextSongButton.Disable(false);
                                  done();
                              });
}

// The retry chain of a station: ends without effect once a newer song or source was chosen.
// On the UI thread (the tick, the song list's double-click) its waits are posted steps and
// `done` comes after the last of them; on a worker it runs through in place.
void PlayNextFromStation(bool hot, unsigned generation, std::function<void()> done)
{
    if (!IsCurrentGeneration(generation)) {
        done();
        return;
    }
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    Audio.FreeStream(StreamHandle);
    StepAfter(100, [hot, generation, done = std::move(done)] {
        if (!IsCurrentGeneration(generation)) {
            done();
            return;
        }
        if (ListReady != 1) {
            RestartStation(hot, generation, done);
            return;
        }
        DisableTransport();
        const StationPlaylist list = PlayList.Get();
        if (list.queueOrder.empty()) {
            RetryStation(hot, generation, 20, done);
            return;
        }
        auto reader = std::make_shared<JsonReader>();
        if (!reader->Parse(list.listJson)) {
            RetryStation(hot, generation, 500, done);
            return;
        }
        const int pos = QueuePos;
        if (pos < 1 || pos > static_cast<int>(list.queueOrder.size())) {
            RestartStation(hot, generation, done); // a position past the list counts as a used-up list
            return;
        }
        OpenStationEntry(hot, generation, std::move(reader),
                         "result.data[" + list.queueOrder[static_cast<std::size_t>(pos) - 1], done);
    });
}

void PlayNextFromList(const ListBox& list, bool collectionOrLikes)
{
    const unsigned generation = NewPlayGeneration();
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    Audio.FreeStream(StreamHandle);
    if (collectionOrLikes)
        HotRankMode = 0;
    DisableTransport();
    if (collectionOrLikes)
        NextSongButton.Text("我要换歌");
    const SongRow row = ReadSongRow(list, QueuePos);
    SongToOpen song;
    song.title = row.name;
    song.caption = BaseCaption.Get() + "  - " + row.name;
    song.uploader = row.uploader;
    song.sourceUrl = row.sourceUrl;
    song.soundId = row.songId;
    OpenSongIf(generation, song);
}

} // namespace

bool OpenSongIf(unsigned generation, const SongToOpen& song)
{
    std::lock_guard guard(songChangeLock);
    if (!IsCurrentGeneration(generation))
        return false;
    const unsigned songGeneration = NewPlayGeneration();
    if (song.cover)
        CoverImage.Image(*song.cover);
    TitleLabel.Text(song.title);
    MainWindow.Title(song.caption);
    StatusLabel.Text(song.uploader);
    CurrentSourceUrl.Set(song.sourceUrl);
    CurrentSoundId.Set(song.soundId);
    TitleLabel.Tips(song.title);
    StatusLabel.Tips(song.uploader);
    StartSongDetailsThread();
    // A player thread still opening (a repeat of a song opened by its id) gives way to this song.
    KillThread(PlayerThread.Get());
    PlayerThread.Set(StartThread([songGeneration] { PlayCurrentSongOf(songGeneration); }));
    return true;
}

void StartStation()
{
    StartStationThen([] {});
}

void StartStationThen(std::function<void()> done)
{
    // A start in progress is left to go on. Any song that plays meanwhile is the one it opened
    // (its own first step stopped the one before): stopping it would leave the station silent
    // (killed while its stream opens, no tick would ever come back), and clearing the list it
    // loaded would leave its retries nothing to parse, again and again.
    if (StationIdle != 1) {
        HotRankMode = 0;
        done();
        return;
    }
    StopCurrentSong();
    StepAfter(100, [done = std::move(done)] {
        HotRankMode = 0;
        // Another start may have begun within the wait.
        if (StationIdle != 1) {
            done();
            return;
        }
        StationIdle = 0;
        SetListJson({});
        ListReady = 1;
        const unsigned generation = NewPlayGeneration();
        const int slot = ChosenStation();
        const bool hot = slot == 11;
        if (hot) {
            StartThread([generation] { LoadHotPlaylistOf(generation); });
            StatusLabel.Text("歌曲加载中..");
            MainWindow.Title(BaseCaption.Get() + "  --  热门推荐");
            NextSongButton.Text("我要换歌");
        } else {
            StartThread([generation] { LoadChannelPlaylistOf(generation); });
            MainWindow.Title(BaseCaption.Get() + "  --  " + ChannelTileLabels[slot].Text());
            NextSongButton.Text("我要换歌");
            CoverImage.Image(ChannelTiles[slot].Image());
            TitleLabel.Text(ChannelTileLabels[slot].Text());
            StatusLabel.Text("歌曲加载中..");
        }
        QueuePos = 1;
        StepAfter(1000, [hot, generation, done] {
            StartThread([hot, generation] { PlayNextFromStation(hot, generation, [] {}); });
            StepAfter(1000, [done] {
                StationIdle = 1;
                done();
            });
        });
    });
}

void PlayNextFromChannel()
{
    PlayNextFromChannelThen([] {});
}

void PlayNextFromChannelThen(std::function<void()> done)
{
    PlayNextFromStation(false, PlayGeneration.load(), std::move(done));
}

void PlayNextFromHotList()
{
    PlayNextFromHotListThen([] {});
}

void PlayNextFromHotListThen(std::function<void()> done)
{
    PlayNextFromStation(true, PlayGeneration.load(), std::move(done));
}

void PlayNextFromCollection()
{
    PlayNextFromList(CollectionList, true);
}

void PlayNextFromLikes()
{
    PlayNextFromList(LikesList, true);
}

void PlayNextFromSongList()
{
    PlayNextFromList(SongList, false);
}

void StartSongDetailsThread()
{
    const unsigned generation = PlayGeneration.load();
    StartThread([generation] { LoadSongDetailsOf(generation); });
}
