#include "playback/PlaySources.h"

#include <mutex>
#include <string>

#include "common/DelayPumping.h"
#include "common/JsonReader.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "common/FetchPicture.h"
#include "platform/toolkit/ToolkitWindow.h"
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

void PlayNextFromStation(bool hot, unsigned generation);

void RetryStation(bool hot, unsigned generation, int waitMs)
{
    DelayPumping(waitMs);
    if (IsCurrentGeneration(generation))
        StartThread([hot, generation] { PlayNextFromStation(hot, generation); });
}

void RestartStation(bool hot, unsigned generation)
{
    StationIdle = 1;
    if (hot)
        DelayPumping(500);
    if (IsCurrentGeneration(generation))
        StartStation();
}

// The retry chain of a station: ends without effect once a newer song or source was chosen.
void PlayNextFromStation(bool hot, unsigned generation)
{
    if (!IsCurrentGeneration(generation))
        return;
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    Audio.FreeStream(StreamHandle);
    DelayPumping(100);
    if (!IsCurrentGeneration(generation))
        return;
    if (ListReady != 1) {
        RestartStation(hot, generation);
        return;
    }
    DisableTransport();
    const StationPlaylist list = PlayList.Get();
    if (list.queueOrder.empty()) {
        RetryStation(hot, generation, 20);
        return;
    }
    JsonReader reader;
    if (!reader.Parse(list.listJson)) {
        RetryStation(hot, generation, 500);
        return;
    }
    const int pos = QueuePos;
    if (pos < 1 || pos > static_cast<int>(list.queueOrder.size())) {
        RestartStation(hot, generation); // a position past the list counts as a used-up list
        return;
    }
    const std::string p = "result.data[" + list.queueOrder[static_cast<std::size_t>(pos) - 1];
    // The tick and the song list's double-click run this on the UI thread: the window keeps
    // answering while the cover comes, and the generation check below drops a song overtaken meanwhile.
    const std::string cover = FetchPicture(reader.GetText(p + (hot ? "].pic_100" : "].pic")));
    const std::string title = reader.GetText(p + "].name");
    SongToOpen song;
    song.title = title;
    song.caption = BaseCaption.Get() + (hot ? "  -  " + title + " - 热门推荐" : "  - " + title);
    song.uploader = reader.GetText(p + "].user.name");
    song.sourceUrl = reader.GetText(p + "].source");
    song.soundId = reader.GetText(p + "].id");
    song.cover = &cover;
    if (OpenSongIf(generation, song) && !hot)
        NextSongButton.Disable(false);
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
    StopCurrentSong();
    DelayPumping(100);
    HotRankMode = 0;
    // A start in progress keeps the list it is loading: only the song stops.
    if (StationIdle != 1)
        return;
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
    DelayPumping(1000);
    StartThread([hot, generation] { PlayNextFromStation(hot, generation); });
    DelayPumping(1000);
    StationIdle = 1;
}

void PlayNextFromChannel()
{
    PlayNextFromStation(false, PlayGeneration.load());
}

void PlayNextFromHotList()
{
    PlayNextFromStation(true, PlayGeneration.load());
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
