#include "playback/SongDownload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "common/Encodings.h"
#include "common/Files.h"
#include "common/HttpRequest.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "common/WhenDone.h"
#include "common/WindowTimers.h"
#include "platform/system/MoveFileTo.h"
#include "platform/system/ProgramFolder.h"
#include "platform/toolkit/boxes/ShowInputBox.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "playback/AudioEngine.h"
#include "playback/DownloadSlot.h"
#include "playback/Id3Tag.h"
#include "playback/PlayState.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/TimerNames.h"

DownloadTask Downloader;

namespace {

// The download status with the fields only the event handler and the monitor use; the
// generation tells the current transfer from one it replaced.
struct StatusStore
{
    mutable std::mutex lock;
    DownloadStatus status;
    bool askOnSameName = false;
    bool running = false;
    DownloadTaskHandle task;
    unsigned long long generation = 0;
};

// Never destroyed: a transfer thread may still report while the process ends.
StatusStore& DownloadStatusStore()
{
    static StatusStore* store = new StatusStore;
    return *store;
}

// What the tag is made of, kept when the download starts: the song may change meanwhile.
struct SongSnapshot
{
    std::string title;
    std::string uploader;
    std::string pageUrl;
    std::string id;
    std::string cover;
};

// How long a download started before the song's details have arrived waits for them; the
// transfer runs meanwhile.
constexpr auto DetailsWait = std::chrono::seconds(10);

SharedValue<SongSnapshot> DownloadSong;
std::atomic<int> DownloadHandled{1};
// Downloads started in the run: the finished sound's end leaves the poll of a newer one alone.
std::atomic<unsigned> DownloadsStarted{0};
// Finished files whose tag is being written.
std::atomic<int> TagsBeingWritten{0};

bool EndsWithSemicolon(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    return !text.empty() && text.back() == ';';
}

// What a finished file holds, judged by its first bytes.
enum class SongForm { NotAudio, Mpeg, OtherAudio };

// The bytes a song's form is judged by: an MP3 may begin with a few bytes of junk before its
// first frame.
constexpr std::size_t SongHeadBytes = 4096;

bool IsFrameSync(std::string_view bytes, std::size_t at)
{
    return at + 1 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF &&
           (static_cast<unsigned char>(bytes[at + 1]) & 0xE0) == 0xE0;
}

// An error page, a JSON reply or a picture that a host sent in the song's place is no song,
// whatever its length; nor is anything without an audio signature or an MPEG frame's sync in
// its first few KB. FLAC, MP4 (M4A), RIFF (WAV) and Ogg files are kept as audio of another form.
SongForm FormOf(std::string_view head)
{
    if (head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG\r\n\x1A\n") || head.starts_with("GIF8") ||
        (head.starts_with("RIFF") && head.substr(8, 4) == "WEBP"))
        return SongForm::NotAudio;
    std::string_view text = head;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (text[first] == '<' || text[first] == '{' || text[first] == '['))
        return SongForm::NotAudio;
    if (head.starts_with("ID3") || IsFrameSync(head, 0))
        return SongForm::Mpeg;
    if (head.starts_with("RIFF") || head.starts_with("OggS") || head.starts_with("fLaC") || head.substr(4, 4) == "ftyp")
        return SongForm::OtherAudio;
    for (std::size_t at = 1; at < head.size(); ++at) {
        if (IsFrameSync(head, at))
            return SongForm::Mpeg;
    }
    return SongForm::NotAudio;
}

SongForm FormOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(SongHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return FormOf(std::string_view(head));
}

// The ended event: whole when the length was known and reached and the file is audio; the
// file then loses the ";" of its unfinished name, without taking the place of a file that came
// meanwhile: it takes the next free numbered name instead.
void FinishTransfer(DownloadStatus& s, const DownloadTaskHandle& task, long long bytes)
{
    s.done = bytes;
    if (task->TotalLength() > 0)
        s.total = task->TotalLength();
    if (s.done == s.total && s.total > 0 && FormOf(s.localPath) != SongForm::NotAudio) {
        std::filesystem::path finished = s.localPath;
        if (EndsWithSemicolon(finished)) {
            finished = MoveFileToFreeName(s.localPath, finished.native().substr(0, finished.native().size() - 1));
            if (finished.empty()) {
                s.state = 4;
                task->Stop(true);
                return;
            }
        }
        s.localPath = finished;
        s.state = 3;
        return;
    }
    s.state = 4;
    task->Stop(true);
}

// The listener names the file; the name is cleaned like a title, so it stays in the folder.
int AskForNewName(const DownloadTaskHandle& task)
{
    std::string name;
    if (!ShowInputBox("发现重名文件,请输入新文件名称：", "新文件重名", name))
        return SameNameAnswer::GiveUp;
    // A name typed with its extension keeps just the one.
    if (name.size() > 4 && FindTextReverse(name, ".mp3", -1, true) == static_cast<int>(name.size()) - 3)
        name.resize(name.size() - 4);
    task->SetFileName(DownloadFileName(name));
    return SameNameAnswer::NameSet;
}

int OnDownloadEvent(int event, const DownloadTaskHandle& task, long long value, unsigned long long generation)
{
    StatusStore& store = DownloadStatusStore();
    std::unique_lock guard(store.lock);
    if (store.generation != generation) {
        // A transfer that was replaced leaves nothing behind.
        if (event == DownloaderEvent::Ended)
            task->Stop(true);
        return event == DownloaderEvent::TargetExists ? SameNameAnswer::GiveUp : 0;
    }
    DownloadStatus& s = store.status;
    switch (event) {
    case DownloaderEvent::Begun:
        s.state = 2;
        store.task = task;
        s.total = task->TotalLength();
        s.localPath = task->LocalPath();
        return 0;
    case DownloaderEvent::Ended:
        store.running = false;
        store.task = task;
        s.localPath = task->LocalPath();
        FinishTransfer(s, task, value);
        return 0;
    case DownloaderEvent::TargetExists: {
        const bool ask = store.askOnSameName;
        guard.unlock();
        return ask ? AskForNewName(task) : SameNameAnswer::PickFreeName;
    }
    default: return 0;
    }
}

// Keeps the speed and the bytes done current while the transfer runs.
void MonitorDownload(unsigned long long generation)
{
    StatusStore& store = DownloadStatusStore();
    for (;;) {
        {
            std::lock_guard guard(store.lock);
            if (store.generation == generation && store.task && store.running) {
                store.status.speed = store.task->Speed();
                store.status.done = store.task->BytesDone();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        std::lock_guard guard(store.lock);
        if (store.generation != generation || !store.running)
            return;
    }
}

void PlayFinishedSound()
{
    static const std::string sound = FinishedSound();
    static AudioHandle last = 0;
    if (last)
        Audio.FreeStream(last);
    last = Audio.CreateStream({}, sound);
    Audio.Play(last);
}

// The song's details into the file's tag; an MP3 without a tag gets one. A file of another
// form is left as it came: an ID3 tag in front of it would break it for its own readers.
void WriteSongTag(const std::filesystem::path& file, const SongSnapshot& song)
{
    if (FormOf(file) != SongForm::Mpeg)
        return;
    Id3Tag tag;
    ReadId3Tag(file, tag);
    tag.picture = song.cover;
    tag.title = song.title;
    tag.artist = song.uploader;
    tag.url = song.pageUrl;
    tag.comment = "LUMO 歌曲id:" + song.id;
    WriteId3Tag(file, tag);
}

// The tag of the song of that id: its details, waited for while they are on their way (a
// download clicked just after a song change would otherwise take the previous song's); when
// they do not come, what the player bar knows of the song. Never another song's.
SongSnapshot SnapshotOf(const std::string& id, const std::string& title)
{
    const auto deadline = std::chrono::steady_clock::now() + DetailsWait;
    for (;;) {
        if (const std::optional<SongDetails> details = CurrentSongDetailsOf(id)) {
            SongSnapshot song{details->title, details->uploader, details->pageUrl, id, {}};
            if (!details->coverUrl.empty())
                song.cover = HttpRequest(details->coverUrl);
            return song;
        }
        // Once another song plays, this one's details are dropped when they come.
        if (CurrentSoundId.Get() != id || WorkerStopped() || std::chrono::steady_clock::now() >= deadline)
            return {title, {}, SongPageUrl(id), id, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The finished transfer counts as handled: a later tick leaves it alone, and the button takes
// clicks again.
void MarkHandled()
{
    DownloadHandled = 1;
    ReleaseDownloadSlot();
}

// Rewriting the tag reads and writes the whole file: never on the UI thread.
void WriteSongTagOnAWorker(const std::filesystem::path& file, const SongSnapshot& song)
{
    ++TagsBeingWritten;
    const ThreadHandle writer = StartThread([file, song] {
        try {
            WriteSongTag(file, song);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "lumo: the downloaded song's tag: %s\n", error.what());
        }
        --TagsBeingWritten;
    });
    // No thread to be had: the song stays as it came, untagged, and the download still ends.
    if (!writer)
        --TagsBeingWritten;
}

} // namespace

void DownloadTask::Start(const std::string& url, const std::filesystem::path& target, bool askOnSameName)
{
    unsigned long long generation = 0;
    {
        StatusStore& store = DownloadStatusStore();
        std::lock_guard guard(store.lock);
        generation = ++store.generation;
        store.status = DownloadStatus{1, {}, 0, 0, 0};
        store.askOnSameName = askOnSameName;
        store.running = true;
        store.task.reset();
    }
    SetDownloaderOptions({DownloadBufferBytes, DownloadRetryWaitMs, DownloadRetries});
    DownloadTaskRecord record;
    record.url = url;
    record.target = target;
    record.connectTimeoutMs = record.stallTimeoutMs = record.firstByteTimeoutMs = DownloadTimeoutMs;
    record.onEvent = [generation](int event, const DownloadTaskHandle& task, long long value) {
        return OnDownloadEvent(event, task, value, generation);
    };
    AddDownloadTask(record);
    StartThread([generation] { MonitorDownload(generation); });
}

DownloadStatus DownloadTask::GetStatus() const
{
    StatusStore& store = DownloadStatusStore();
    std::lock_guard guard(store.lock);
    return store.status;
}

bool DownloadTask::Running() const
{
    StatusStore& store = DownloadStatusStore();
    std::lock_guard guard(store.lock);
    return store.running;
}

bool DownloadTagBeingWritten()
{
    return TagsBeingWritten > 0;
}

std::string DownloadFileName(std::string_view gbkTitle)
{
    std::string name = Utf8FileName(gbkTitle, "\\/:*?\"<>|");
    // No hidden files, no "." or ".." names.
    name.erase(0, name.find_first_not_of(". "));
    if (name.empty())
        name = GbkToUtf8("未命名");
    // Room for ".mp3", a "(99)" of a taken name and the atomic write's 7-byte temporary suffix.
    CutUtf8(name, 255 - 4 - 4 - 7);
    return name + ".mp3";
}

std::filesystem::path MusicFolder()
{
    return std::filesystem::path(ProgramFolder()) / "music";
}

void StartDownloadThread()
{
    StartThread(DownloadCurrentSong);
}

void DownloadCurrentSong()
{
    // The song that plays now, as the player bar shows it.
    const std::string id = CurrentSoundId.Get();
    const std::string title = TitleLabel.Text();
    const std::string url = CurrentSourceUrl.Get();
    const std::filesystem::path folder = MusicFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path target = folder / DownloadFileName(title);
    if (std::filesystem::exists(target, error)) {
        ShowToolkitMessageBox(MainHwnd, "歌曲已经存在!", 0, "提示", MessageBoxIcon::None, {}, 160);
        return;
    }
    // Only a click on the enabled button gets here, and the button is disabled from the moment
    // a download takes the slot: a second click can only be one that came before (a double
    // click), and it adds no transfer.
    if (WorkerStopped() || !TakeDownloadSlot(title))
        return;
    ++DownloadsStarted;
    // The source goes to the downloader as it is. Made plain (every "https" replaced by "http"),
    // the song's request would go out in the clear, to a port that speaks only TLS, and with any
    // "https" inside its path or query changed into another address.
    Downloader.Start(url, target);
    DownloadSong.Set(SnapshotOf(id, title));
    DownloadHandled = 0;
    SetWindowTimer(MainHwnd, DownloadTimer, 500, PollDownload);
}

void PollDownload()
{
    const DownloadStatus status = Downloader.GetStatus();
    if (DownloadHandled == 1)
        return;
    if (status.state == 3) {
        // The button first, as the listener sees the download done; the tag follows on its
        // worker, from the details kept for this download.
        MarkHandled();
        WriteSongTagOnAWorker(status.localPath, DownloadSong.Get());
        if (DownloadSoundOn != 1) {
            StopWindowTimer(MainHwnd, DownloadTimer);
            return;
        }
        Audio.SetVolume(StreamHandle, 0);
        PlayFinishedSound();
        // A posted step: a box opened meanwhile must not keep the music muted. The ticks in
        // between see the download handled; one started meanwhile keeps its poll.
        const unsigned download = DownloadsStarted;
        StepAfter(1500, [download] {
            Audio.SetVolume(StreamHandle, VolumeBar.Pos() / 100.0f);
            if (DownloadsStarted == download)
                StopWindowTimer(MainHwnd, DownloadTimer);
        });
        return;
    }
    if (status.state == 4) {
        MarkHandled();
        StopWindowTimer(MainHwnd, DownloadTimer);
        ShowToolkitMessageBox(MainHwnd, "下载失败!", 0, "提示", MessageBoxIcon::None, {}, 160);
        return;
    }
    if (status.total > 0)
        DownloadButton.Text("%" + std::to_string(status.done * 100 / status.total));
}

std::string FinishedSound()
{
    constexpr int rate = 44100;
    constexpr std::uint32_t dataBytes = 317600;
    constexpr int frames = dataBytes / 4;
    std::string wav;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    wav += "RIFF";
    put(36 + dataBytes, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    wav += "data";
    put(dataBytes, 4);
    // Two soft rising tones.
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = t < 0.3 ? 660.0 : 880.0;
        const double fade = std::exp(-2.5 * (t < 0.3 ? t : t - 0.3));
        const auto sample = static_cast<std::int16_t>(6000.0 * fade * std::sin(2 * 3.14159265358979 * pitch * t));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return wav;
}
