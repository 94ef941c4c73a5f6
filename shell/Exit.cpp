#include "shell/Exit.h"

#include <atomic>
#include <functional>

#include "common/DelayPumping.h"
#include "common/ModalLoop.h"
#include "common/Threads.h"
#include "common/UiThread.h"
#include "common/WhenDone.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/boxes/OpenBoxes.h"
#include "platform/toolkit/host/HostWindow.h"
#include "playback/AudioEngine.h"
#include "playback/BulletComments.h"
#include "playback/Lyrics.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/TimerNames.h"
#include "shell/TrayMenu.h"

namespace {

std::atomic<bool> Begun{false};

// How the clean-up waits between its steps: in place, dispatching meanwhile, or as posted steps.
using Pause = void (*)(int ms, std::function<void()> then);

void PauseInPlace(int ms, std::function<void()> then)
{
    DelayPumping(ms);
    then();
}

// The clean-up's steps, in their order, each pause letting the stopped work settle. The pauses
// dispatch events as any wait does: a click meanwhile runs its handler, which finds the parts
// already taken down gone (the audio library refuses new streams, timers do not start).
void CleanUp(Pause pause, std::function<void()> done)
{
    Begun = true;
    RefuseWindowTimerStarts();
    // A box still open would end with the main window, which owns it, inside the box's own loop;
    // one without an owner would keep its loop, and the process, running after the window.
    DismissBoxesForGood();

    Tray.Delete();
    StopWindowTimer(BulletHwnd, BulletScrollTimer);
    DestroyWindowHandle(BulletHwnd);
    KillThread(ToastThread.Get());
    // The player and the lyrics lookup must not touch a stream after the library is gone.
    KillThread(PlayerThread.Get());
    KillThreadZero(LyricsThread.Get());
    pause(20, [pause, done = std::move(done)] {
        DestroyWindowHandle(ToastHwnd);
        DestroyWindowHandle(LyricsHwnd);
        StopAvatarThreads();
        pause(10, [done] {
            Audio.Stop(StreamHandle);
            Audio.Free();
            StopWindowTimer(MainHwnd, HeartbeatTimer);
            StopWindowTimer(MainHwnd, PlayerTickTimer);
            done();
        });
    });
}

} // namespace

bool ExitBegun()
{
    return Begun;
}

void ExitProgram()
{
    if (!IsUiThread()) {
        PostToUiThread(ExitProgram);
        return;
    }
    // Posted steps: a wait in place would be held by any loop run inside it until that ended.
    CleanUp(AfterOnUiThread, [] { AfterOnUiThread(500, [] { PostCloseWindow(MainHwnd); }); });
}

void CleanUpBeforeExit()
{
    if (!IsUiThread()) {
        PostToUiThread(CleanUpBeforeExit);
        return;
    }
    // The window's close goes on once this returns: the clean-up must be over by then.
    CleanUp(PauseInPlace, [] {});
}
