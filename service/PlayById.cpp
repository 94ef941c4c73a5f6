#include "service/PlayById.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/FetchPicture.h"
#include "common/JsonReader.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "common/WhenDone.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySong.h"
#include "playback/DownloadSlot.h"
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

// Opens the found song once its cover has come, fetched on a worker. One download serves the
// player bar and the information page: a second one of the same address would double the wait
// before the song opens, and should one of the two fail the song would show two covers.
void OpenFoundSong(std::shared_ptr<const JsonReader> info, unsigned generation, std::function<void()> done)
{
    const std::string coverUrl = info->GetText("result.pic_100");
    WhenWorkerDone<std::string>([coverUrl] { return FetchPicture(coverUrl); },
                                [info, generation, done](std::string cover) {
                                    SongToOpen song;
                                    song.title = info->GetText("result.name");
                                    song.caption = BaseCaption.Get() + "  -  " + song.title;
                                    song.uploader = info->GetText("result.user.name");
                                    song.sourceUrl = info->GetText("result.source");
                                    song.soundId = info->GetText("result.id");
                                    song.cover = &cover;
                                    EnableDownloadForSong();
                                    if (OpenSongIf(generation, song)) {
                                        ShowSongInfoPage(*info);
                                        InfoCover.Image(cover);
                                    }
                                    done();
                                });
}

// The old song stops in steps a little apart, each one a posted step: a window opened
// meanwhile (a message box, the registration window) runs its own loop and must not hold the
// next step back.
void PlayFoundSong(std::shared_ptr<const JsonReader> info, std::function<void()> done)
{
    // A source started while the old song stops takes precedence over this one.
    const unsigned generation = NewPlayGeneration();
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    AfterOnUiThread(10, [info, generation, done] {
        Audio.FreeStream(StreamHandle);
        AfterOnUiThread(100, [info, generation, done] {
            if (!IsCurrentGeneration(generation)) {
                done();
                return;
            }
            PlayMode = 2;
            OpenFoundSong(info, generation, done);
        });
    });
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
    PlayById([] { FetchByIdButton.Disable(false); });
}

std::string RequestSongInfoOf(const std::string& idText)
{
    // Text that starts with no digit (the hint, an empty edit) asks for id 0.
    return RequestSongInfoOfNumber(std::max<std::int64_t>(WholeNumber(idText), 0));
}

void PlayById(std::function<void()> done)
{
    const std::string idText = SongIdEdit.Text();
    // The answer is taken when it comes, a second after the click at the soonest, whatever
    // window's loop runs then.
    WhenWorkerDone<std::string>([idText] { return RequestSongInfoOf(idText); },
                                [done](std::string reply) {
                                    auto info = std::make_shared<JsonReader>();
                                    info->Parse(reply);
                                    ShowSongIdHint();
                                    const std::string state = info->GetText("state");
                                    if (state == "1") {
                                        PlayFoundSong(std::move(info), done);
                                        return;
                                    }
                                    if (state == "0")
                                        ShowUnknownId();
                                    done();
                                },
                                1000);
}
