#include "shell/SingleInstanceGuard.h"

#include <algorithm>

#include "platform/system/InstanceLock.h"
#include "platform/system/ProgramFolder.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"
#include "shell/ShowAndRaiseWindow.h"

namespace {

// The executable's path as one file name.
std::string ExecutableLockName()
{
    std::string path = ExecutableFolder() + "/lumo";
    std::replace(path.begin(), path.end(), '/', '_');
    return path;
}

} // namespace

bool ActivateRunningInstance()
{
    MainHwnd = ReadSettingInt("句柄", "0");
    // Handles are this process's own, so the saved one never reaches another process's window:
    // the running copy is reached through the guard's socket only.
    ShowAndRaiseWindow();
    return SingleInstanceGuard("lumo", false, true);
}

bool SingleInstanceGuard(const std::string& name, bool /*showMessage*/, bool activate)
{
    const std::string lockName = name.empty() ? ExecutableLockName() : name;
    if (!TryLockInstance(lockName)) {
        if (activate)
            SendActivation(lockName);
        return false;
    }
    ListenForActivation(lockName, [] { ShowAndRaiseWindow(); });
    return true;
}
