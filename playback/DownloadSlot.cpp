#include "playback/DownloadSlot.h"

#include <mutex>

#include "shell/MainWindowControls.h"

namespace {

// Taken with the button's change, so that a song start never enables it between the two.
std::mutex slotLock;
bool taken = false;

} // namespace

bool TakeDownloadSlot(const std::string& title)
{
    std::lock_guard guard(slotLock);
    if (taken)
        return false;
    taken = true;
    DownloadButton.Text("下载中");
    DownloadButton.Tips("正在下载: " + title);
    DownloadButton.Disable(true);
    return true;
}

void ReleaseDownloadSlot()
{
    std::lock_guard guard(slotLock);
    taken = false;
    DownloadButton.Text("下载");
    DownloadButton.Tips("");
    DownloadButton.Disable(false);
}

void EnableDownloadForSong()
{
    std::lock_guard guard(slotLock);
    if (!taken)
        DownloadButton.Disable(false);
}
