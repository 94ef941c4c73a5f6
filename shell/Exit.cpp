#include "shell/Exit.h"

#include <atomic>

#include "common/DelayPumping.h"
#include "common/ModalLoop.h"
#include "common/Threads.h"
#include "common/UiThread.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/HostWindow.h"
#include "platform/toolkit/ToolkitEvents.h"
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
    CleanUpBeforeExit();
    DelayPumping(500);
    PostCloseWindow(MainHwnd);
}

void CleanUpBeforeExit()
{
    if (!IsUiThread()) {
        PostToUiThread(CleanUpBeforeExit);
        return;
    }
    Begun = true;
    BlockToolkitEvents(true);
    RefuseWindowTimerStarts();

    Tray.Delete();
    StopWindowTimer(BulletHwnd, BulletScrollTimer);
    DestroyWindowHandle(BulletHwnd);
    KillThread(ToastThread.Get());
    // The player and the lyrics lookup must not touch a stream after the library is gone.
    KillThread(PlayerThread.Get());
    KillThreadZero(LyricsThread.Get());
    DelayPumping(20);
    DestroyWindowHandle(ToastHwnd);
    DestroyWindowHandle(LyricsHwnd);
    StopAvatarThreads();
    DelayPumping(10);
    Audio.Stop(StreamHandle);
    Audio.Free();
    StopWindowTimer(MainHwnd, HeartbeatTimer);
    StopWindowTimer(MainHwnd, PlayerTickTimer);
}
