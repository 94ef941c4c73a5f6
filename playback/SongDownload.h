#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system/BackgroundDownloader.h"

// Saving the song that plays as an MP3 in the program folder's "music" folder, with its tag.

// What the downloader reports: 0 nothing yet, 1 task added, 2 transfer begun, 3 done, 4 failed.
struct DownloadStatus
{
    int state = 0;
    std::filesystem::path localPath; // the file being written; once done, the finished file
    long long total = 0;             // the transfer's length, 0 until known
    long long done = 0;              // bytes transferred so far
    long long speed = 0;             // bytes per second
};

// The program's one download at a time over the background downloader: a new start takes the
// status over and the older transfer no longer changes it.
class DownloadTask
{
  public:
    // Adds the transfer of the URL into the target file and returns at once. With
    // askOnSameName a taken target name makes the listener choose another; without, the
    // downloader numbers it. The file takes its name only whole: with its full length known
    // and reached.
    void Start(const std::string& url, const std::filesystem::path& target, bool askOnSameName = false);
    // A copy of the status, taken whole.
    DownloadStatus GetStatus() const;
    // Whether a transfer runs (from its start to its finished event).
    bool Running() const;
};

// The program's downloader.
extern DownloadTask Downloader;

// The downloader's network options and time-outs for a song.
constexpr int DownloadBufferBytes = 20480;
constexpr int DownloadRetryWaitMs = 5000;
constexpr int DownloadRetries = 2;
constexpr int DownloadTimeoutMs = 5000;

// The file name a song title is saved under: the title as UTF-8 without \ / : * ? " < > |,
// control characters and leading dots or spaces, with ".mp3", cut so every file made for it fits 255 bytes.
std::string DownloadFileName(std::string_view gbkTitle);

// The music folder below the program folder.
std::filesystem::path MusicFolder();

// Click handler of the download button: starts DownloadCurrentSong on a worker.
void StartDownloadThread();

// The worker: checks the target, takes the download slot (DownloadSlot.h), starts the transfer,
// keeps the details of the song that plays (waiting a while for them when they are still on
// their way) with its cover, and starts the poll.
void DownloadCurrentSong();

// The 500 ms timer procedure (DownloadTimer): the progress in the button; once done the button
// back, the tag (written on a worker) and the finished sound.
void PollDownload();

// Whether the tag of a finished download is still being written (it follows the button's "下载").
bool DownloadTagBeingWritten();

// The finished sound: a WAV of 1.8 s of 16-bit stereo PCM at 44100 Hz.
std::string FinishedSound();
