#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Saving the song that plays as an MP3 in the program folder's "music" folder, with its tag.

// What the downloader reports: 0 nothing yet, 1 task added, 2 transfer begun, 3 done, 4 failed.
struct DownloadStatus
{
    int state = 0;
    std::filesystem::path localPath;  // the written file once done, else the target
    long long total = 0;              // the transfer's length, 0 until known
    long long done = 0;               // bytes transferred so far
    long long speed = 0;              // bytes per second
};

// The background downloader: one download at a time; a new start takes the status over and
// the older transfer no longer changes it.
class DownloadTask
{
public:
    // Starts fetching the URL into the target file on a thread of its own and returns at once.
    // The file appears only whole, and only when the transfer brought its full length.
    void Start(const std::string& url, const std::filesystem::path& target);
    // A copy of the status, taken whole.
    DownloadStatus GetStatus() const;
};

// The program's downloader.
extern DownloadTask Downloader;

// The file name a song title is saved under: the title as UTF-8 without \ / : * ? " < > |,
// control characters and leading dots or spaces, with ".mp3", cut so every file made for it fits 255 bytes.
std::string DownloadFileName(std::string_view gbkTitle);

// The music folder below the program folder.
std::filesystem::path MusicFolder();

// Click handler of the download button: starts DownloadCurrentSong on a worker.
void StartDownloadThread();

// The worker: checks the target, starts the transfer, fetches the cover and starts the poll.
void DownloadCurrentSong();

// The 500 ms timer procedure "下载时钟": the progress in the button, then the tag once done.
void PollDownload();
