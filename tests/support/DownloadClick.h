#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/WindowTimers.h"
#include "playback/PlayState.h"
#include "playback/SongDownload.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/TimerNames.h"
#include "tests/support/ControlOnHost.h"

// The download button as the listener uses it, and what the download left in the music folder.

// Sets up the song and clicks the download button.
inline void ClickDownload(const std::string& title, const std::string& url)
{
    TitleLabel.Text(title);
    CurrentSourceUrl.Set(url);
    DownloadButton.Disable(false);
    SendMouseTo(DownloadButton, QEvent::MouseButtonPress, {5, 5});
    SendMouseTo(DownloadButton, QEvent::MouseButtonRelease, {5, 5});
}

// The poll has ended with the button back, and the finished file's tag has been written.
inline bool DownloadPollEnded()
{
    return !WindowTimerRunning(MainHwnd, DownloadTimer) && DownloadButton.Text() == "下载" &&
           !DownloadTagBeingWritten();
}

// Every file below the program folder's music folder.
inline std::vector<std::filesystem::path> MusicFiles()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MusicFolder(), error))
        files.push_back(entry.path());
    return files;
}
