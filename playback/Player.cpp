#include "playback/Player.h"

#include "common/DelayPumping.h"
#include "common/SerialWorker.h"
#include "common/Threads.h"
#include "common/WhenDone.h"
#include "common/WindowTimers.h"
#include "common/WorkingSet.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/BulletComments.h"
#include "playback/DownloadSlot.h"
#include "playback/Lyrics.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "playback/PlaySources.h"
#include "playback/PlayerMath.h"
#include "service/ListPageControls.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/Settings.h"
#include "shell/TimerNames.h"

std::atomic<int> BufferTicks{0};
SharedValue<std::string> MarqueeText;
std::atomic<int> MarqueeLength{0};
std::atomic<int> MarqueePos{0};
std::atomic<int> HotNextRepeated{0};

namespace {

std::atomic<bool> nextSongRunning{false};

// Every player tick looks for the lyric line of its second: one worker for all of them, not a
// thread per tick.
SerialWorker LyricLineWorker;

// A list's advance at the end of a song is a posted step. A tick that came before it has run
// would find the same ended stream and advance once more, skipping a song: until it has run,
// the ticks of that song leave the play source alone (the caption and the progress go on). A
// song opened meanwhile brings ticks of its own. Touched by the tick's timer, on the UI thread.
bool listAdvancePending = false;
unsigned listAdvanceGeneration = 0;

void ListAdvanceAfter(int ms, std::function<void()> then)
{
    const unsigned generation = PlayGeneration.load();
    listAdvancePending = true;
    listAdvanceGeneration = generation;
    StepAfter(ms, [generation, then = std::move(then)] {
        if (listAdvanceGeneration == generation)
            listAdvancePending = false;
        then();
    });
}

bool ListAdvancePending()
{
    return listAdvancePending && IsCurrentGeneration(listAdvanceGeneration);
}

// Runs the effect as one step of the player thread while its start is still the current one.
template <class F> bool CurrentStep(unsigned generation, F&& effect)
{
    bool ran = false;
    WorkerStep([&] {
        if (IsCurrentGeneration(generation)) {
            effect();
            ran = true;
        }
    });
    return ran;
}

// Whether a newer song or source overtook this start, or its worker was stopped.
bool Outdated(unsigned generation)
{
    return WorkerStopped() || !IsCurrentGeneration(generation);
}

ListBox& SourceList()
{
    if (FromCollection == 1)
        return CollectionList;
    if (FromLikesList == 1)
        return LikesList;
    return SongList;
}

void StartPlayerTimer()
{
    SetWindowTimer(MainHwnd, PlayerTickTimer, 500, PlayerTick);
}

bool NoUsableStream()
{
    return Audio.LengthSeconds(StreamHandle) == -1;
}

// Counts a tick without a usable stream; true when the song is to be skipped (13th tick).
bool CountBufferTick()
{
    const int ticks = ++BufferTicks;
    StatusLabel.Text(BufferingText(ticks));
    if (ticks < 13)
        return false;
    ++QueuePos;
    BufferTicks = 0;
    return true;
}

void PlayNextOfStation()
{
    if (ChosenStation() == 11)
        PlayNextFromHotList();
    else
        PlayNextFromChannel();
}

void TickStation()
{
    if (HotRankMode == 1) {
        if (SongList.RowCount() == QueuePos)
            QueuePos = 0;
    } else if (QueueOrderSize() < QueuePos) {
        StartStation();
        return; // the start opens the next song itself
    }
    if (NoUsableStream()) {
        if (CountBufferTick()) {
            // The wait is the step's alone: the ticks inside it go on counting and showing the
            // buffering, and one that finds the skipped entry was the last restarts the station.
            // A song or station chosen meanwhile (that restart among them) takes the step's place.
            const unsigned generation = PlayGeneration.load();
            StepAfter(2000, [generation] {
                if (IsCurrentGeneration(generation) && QueuePos <= QueueOrderSize())
                    PlayNextOfStation();
            });
        }
        return;
    }
    BufferTicks = 0;
    if (Audio.IsActive(StreamHandle) != 0)
        return;
    if (QueueOrderSize() > QueuePos) {
        ++QueuePos;
        PlayNextOfStation();
    } else {
        ++QueuePos;
    }
}

void TickList(ListBox& list, void (*playNext)())
{
    if (list.RowCount() < QueuePos)
        QueuePos = 0;
    if (NoUsableStream()) {
        if (CountBufferTick())
            playNext();
        return;
    }
    BufferTicks = 0;
    if (Audio.IsActive(StreamHandle) != 0)
        return;
    const bool more = list.RowCount() > QueuePos;
    ++QueuePos;
    if (more)
        ListAdvanceAfter(10, playNext);
}

// The repeat of a song opened by its id is a start of the current play generation like any
// other: kept as the player thread, so that a new song stops it, and never two at once.
void RestartSongOpenedById()
{
    if (Audio.IsActive(StreamHandle) != 0)
        return;
    const ThreadHandle player = PlayerThread.Get();
    if (player && !player->Ended() && !player->Stopped())
        return; // the last start is still under way (an open can take longer than a tick)
    const unsigned generation = PlayGeneration.load();
    PlayerThread.Set(StartThread([generation] { PlayCurrentSongOf(generation); }));
}

// Advances a list source: the next row, or row 1 after the last.
void NextRow(ListBox& list, void (*playNext)())
{
    if (list.RowCount() > QueuePos)
        ++QueuePos;
    else
        QueuePos = 1;
    playNext();
}

// The tick's part for the play source: skip, advance, wrap or repeat.
void TickPlaySource()
{
    if (PlayMode == 1) {
        // One source per tick, in this order, even when two list flags are set.
        if (FromCollection != 1 && FromLikesList != 1 && FromUploaderList != 1)
            TickStation();
        else if (FromCollection == 1)
            TickList(CollectionList, PlayNextFromCollection);
        else if (FromLikesList == 1)
            TickList(LikesList, PlayNextFromLikes);
        else
            TickList(SongList, PlayNextFromSongList);
    } else if (PlayMode == 2) {
        RestartSongOpenedById();
    }
}

} // namespace

void PlayCurrentSong()
{
    PlayCurrentSongOf(PlayGeneration.load());
}

void PlayCurrentSongOf(unsigned generation)
{
    if (!CurrentStep(generation, [] { Audio.FreeStream(StreamHandle); }))
        return;
    DelayPumping(100);
    TrimWorkingSet();
    if (Outdated(generation))
        return;
    // One title for the whole song: the tip, the lyrics lookup and its title line.
    const std::string title = TitleLabel.Text();
    CurrentTitle.Set(title);
    if (!MainWindow.Visible()) {
        KillThread(ToastThread.Get());
        DelayPumping(100);
        if (Outdated(generation))
            return;
        ToastThread.Set(StartThread(ShowNowPlayingToast));
    }
    BeginLyricsForSong(title);
    EnableDownloadForSong();
    PlayPauseButton.Text("播放");
    const AudioHandle stream = Audio.CreateStream({}, {}, CurrentSourceUrl.Get());
    // An open that a newer song overtook frees its own stream and leaves StreamHandle alone.
    if (!CurrentStep(generation, [&] { StreamHandle = stream; })) {
        Audio.FreeStream(stream);
        return;
    }
    Audio.SetVolume(stream, static_cast<float>(VolumeBar.Pos() / 100.0));
    Audio.Play(stream, false);
    const bool started = CurrentStep(generation, [] {
        ProgressSlider.Value(0);
        ListBox& list = SourceList();
        list.SelectedRow(QueuePos);
        list.Redraw();
        StartPlayerTimer();
    });
    if (!started)
        return;
    DelayPumping(2000);
    if (!Outdated(generation) && Audio.IsActive(stream) == 1)
        StartThread(FetchBulletComments);
}

void PlayerTick()
{
    if (!ListAdvancePending())
        TickPlaySource();
    UpdateCaptionMarquee();
    TrimWorkingSetNowAndThen();
    UpdateProgress();
}

void UpdateCaptionMarquee()
{
    const int state = MainWindow.ShowState();
    if (state == 0) {
        MainWindow.Title(BaseCaption.Get() + "  - " + TitleLabel.Text());
        return;
    }
    if (state != 1)
        return;
    const int active = Audio.IsActive(StreamHandle);
    if (active == 3) {
        MainWindow.Title("LUMO 暂停播放");
    } else if (active == 1) {
        MarqueeState marquee{MarqueeText.Get(), MarqueeLength, MarqueePos};
        const auto caption = StepMarquee(marquee, TitleLabel.Text());
        MarqueeText.Set(marquee.text);
        MarqueeLength = marquee.length;
        MarqueePos = marquee.pos;
        if (caption)
            MainWindow.Title(*caption);
    }
}

void UpdateProgress()
{
    const AudioHandle stream = StreamHandle;
    const int active = Audio.IsActive(stream);
    if (active != 0) {
        PlayPauseButton.Disable(false);
        CollectButton.Disable(false);
    }
    TimeLabel.Text(Audio.PositionText(stream) + "/" + Audio.LengthText(stream));
    ProgressSlider.Value(ProgressValue(Audio.GetPosition(stream), Audio.GetLength(stream)));
    if (LyricsOn != 1)
        return;
    if (LyricsRequested == 0 && active == 1) {
        LyricsRequested = 1;
        LyricsThread.Set(StartThread(FetchLyrics));
    }
    if (LyricsLoaded == 1)
        LyricLineWorker.Post(UpdateLyricLine);
}

void PlayNextSong()
{
    KillThread(PlayerThread.Get());
    Audio.FreeStream(StreamHandle);
    DelayPumping(100);
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    // A song opened by its id is left before the next one is picked: a chart's next song
    // would otherwise stay in repeat mode, and every later one repeat for ever.
    int mode = 2;
    const bool leftById = PlayMode.compare_exchange_strong(mode, 1);
    const bool continuous = !leftById && mode == 1;
    if (HotRankMode == 1) {
        NextSongButton.Disable(true);
        if (QueuePos == SongList.RowCount())
            QueuePos = 1;
        else
            ++QueuePos;
        PlayNextFromChannel();
        return;
    }
    if (StationIdle != 1)
        return; // the start in progress opens the next song
    NextSongButton.Disable(true);
    if (!continuous) {
        StationSlot = 11;
        StartStation();
    }
    if (FromCollection == 1) {
        NextRow(CollectionList, PlayNextFromCollection);
    } else if (FromLikesList == 1) {
        NextRow(LikesList, PlayNextFromLikes);
    } else if (FromUploaderList == 1) {
        NextRow(SongList, PlayNextFromSongList);
    } else if (QueueOrderSize() > QueuePos) {
        ++QueuePos;
        if (ChosenStation() == 11) {
            if (HotNextRepeated == 0) {
                --QueuePos;
                HotNextRepeated = 1;
            }
            StationIdle = 0;
            PlayNextFromHotList();
            StationIdle = 0;
        } else {
            PlayNextFromChannel();
        }
    } else {
        StartStation();
    }
    DelayPumping(1500);
    StationIdle = 1;
    NextSongButton.Disable(false);
}

void StartNextSongThread()
{
    if (nextSongRunning.exchange(true))
        return;
    const ThreadHandle worker = StartThread([] {
        PlayNextSong();
        nextSongRunning = false;
    });
    if (!worker)
        nextSongRunning = false;
}

void TogglePlayPause()
{
    const AudioHandle stream = StreamHandle;
    const int active = Audio.IsActive(stream);
    if (active == 1) {
        PlayPauseButton.Text("暂停");
        Audio.Pause(stream);
    } else if (active == 3) {
        PlayPauseButton.Text("播放");
        Audio.Play(stream, false);
    }
}

void OnVolumeChanged()
{
    const int position = VolumeBar.Pos();
    Audio.SetVolume(StreamHandle, static_cast<float>(position / 100.0));
    EnsureSettingsFolder();
    WriteSetting("音量", std::to_string(position));
}

void OnSeek()
{
    const AudioHandle stream = StreamHandle;
    if (const auto position = SeekPosition(ProgressSlider.Value(), Audio.GetLength(stream)))
        Audio.SetPosition(stream, *position);
    if (LyricsOn == 1 && LyricsLoaded == 1)
        StartThread(ResyncLyricLine);
    ProgressSlider.KillFocus();
}
