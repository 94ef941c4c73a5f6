#include "shell/StartUp.h"

#include <cstdio>
#include <string>

#include "common/ModalLoop.h"
#include "shell/AppGlobals.h"
#include "shell/Backgrounds.h"
#include "shell/Settings.h"
#include "shell/SingleInstanceGuard.h"

int StartUp()
{
    // 1. A copy already runs: it has been asked to come forward, and this one ends quietly.
    if (!ActivateRunningInstance())
        return 0;

    // 2. The toolkit is a library of ours: there is no engine to load.

    // 3. The main host window.
    if (!IsWindow(MainHwnd)) {
        std::fputs("lumo: the main window cannot be made\n", stderr);
        return 1;
    }
    WriteSetting("句柄", std::to_string(MainHwnd));

    // 4. Background picture, 5. lyrics font size.
    LoadBackgroundSetting();
    LyricsFontSize = ReadSettingInt("歌词字号", "30");

    // 11. Until the overlay windows carry the run, the main window's loop does.
    RunModalLoop(MainHwnd);

    // 12. Nothing to release: the toolkit goes with the process.
    return 0;
}
