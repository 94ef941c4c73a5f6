#include "shell/Exit.h"

#include <atomic>

#include "common/DelayPumping.h"
#include "common/UiThread.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/HostWindow.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "playback/AudioEngine.h"
#include "shell/AppGlobals.h"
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
    // The bullet band goes here once the overlay windows land: StopWindowTimer(BulletHwnd, "弹幕"),
    // then DestroyWindowHandle(BulletHwnd).
    // The kept workers stop here as they land: KillThread(ToastThread), and, before the audio
    // library is freed, KillThread(PlayerThread) and KillThreadZero(LyricsThread).
    DelayPumping(20);
    // DestroyWindowHandle(ToastHwnd), then DestroyWindowHandle(LyricsHwnd), once they land.
    // StopAvatarThreads() goes here once the bullet comments land.
    DelayPumping(10);
    // Audio.Stop(StreamHandle) comes first here once the player's state lands.
    Audio.Free();
    StopWindowTimer(MainHwnd, "心跳");
    StopWindowTimer(MainHwnd, "时钟");
}
