#include "service/PlayById.h"

#include <cstdint>

#include "common/DelayPumping.h"
#include "common/FetchPicture.h"
#include "common/JsonReader.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "common/WorkerWait.h"
#include "platform/toolkit/ShowToolkitMessageBox.h"
#include "platform/toolkit/ToArgb.h"
#include "platform/toolkit/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySong.h"
#include "playback/PlayState.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/ServerScriptWire.h"
#include "shell/TimerNames.h"

namespace {

const char* const SongIdHint = "音乐ID";

void ShowSongIdHint()
{
    SongIdEdit.Text(SongIdHint);
    SongIdEdit.TextColor(ToArgb(0x808080));
}

void ShowUnknownId()
{
    ShowToolkitMessageBox(MainHwnd.load(), "该id不存在!", 0, "错误", MessageBoxIcon::None, {{0, "确认"}}, 180);
}

void StopSongForId()
{
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    DelayPumping(10);
    Audio.FreeStream(StreamHandle);
    DelayPumping(100);
}

void PlayFoundSong(const JsonReader& info)
{
    // A source started while the old song stops takes precedence over this one.
    const unsigned generation = NewPlayGeneration();
    StopSongForId();
    if (!IsCurrentGeneration(generation))
        return;
    PlayMode = 2;
    const std::string cover = FetchPicture(info.GetText("result.pic_100"));
    SongToOpen song;
    song.title = info.GetText("result.name");
    song.caption = BaseCaption.Get() + "  -  " + song.title;
    song.uploader = info.GetText("result.user.name");
    song.sourceUrl = info.GetText("result.source");
    song.soundId = info.GetText("result.id");
    song.cover = &cover;
    DownloadButton.Disable(false);
    if (!OpenSongIf(generation, song))
        return;
    ShowSongInfoPage(info);
    InfoCover.Image(cover);
}

} // namespace

void ClearSongIdPlaceholder()
{
    if (SongIdEdit.Text() != SongIdHint)
        return;
    SongIdEdit.TextColor(ToArgb(0));
    SongIdEdit.Text("");
}

void RestoreSongIdPlaceholder()
{
    if (SongIdEdit.Text().empty())
        ShowSongIdHint();
}

void OnPlayByIdClick()
{
    FetchByIdButton.Disable(true);
    PlayById();
    FetchByIdButton.Disable(false);
}

std::string RequestSongInfoOf(const std::string& idText)
{
    const std::int64_t id = WholeNumber(idText);
    return id < 1 ? std::string() : RequestSongInfo(std::to_string(id));
}

void PlayById()
{
    const std::string idText = SongIdEdit.Text();
    // No song has an id below 1: the service's answer for one is known without asking.
    if (WholeNumber(idText) < 1) {
        ShowSongIdHint();
        ShowUnknownId();
        return;
    }
    const std::string reply = WaitForWorkerPumping([idText] { return RequestSongInfoOf(idText); }, 1000);

    JsonReader info;
    info.Parse(reply);
    ShowSongIdHint();
    const std::string state = info.GetText("state");
    if (state == "0")
        ShowUnknownId();
    else if (state == "1")
        PlayFoundSong(info);
}
