#include "shell/ServerScript.h"

#include <mutex>

#include "shell/ServerScriptWire.h"

const char* const AboutText = "LUMO流萤 3.6";

namespace {

std::mutex installIdLock;
std::string installIdText;

} // namespace

std::string InstallId()
{
    std::lock_guard<std::mutex> hold(installIdLock);
    return installIdText;
}

void CheckForUpdate()
{
    // Filled in once the settings, threads and toolkit land.
}

void RefreshServerStatus()
{
}

void StartStatusThread()
{
}
