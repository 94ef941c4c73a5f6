#include "playback/SongDownload.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "common/DelayPumping.h"
#include "common/Encodings.h"
#include "common/Files.h"
#include "common/HttpRequest.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "platform/system/Iconv.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "platform/toolkit/ShowToolkitMessageBox.h"
#include "playback/AudioEngine.h"
#include "playback/Id3Tag.h"
#include "playback/PlayState.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"

DownloadTask Downloader;

namespace {

// The shared status; the generation tells the current transfer from one it replaced.
struct StatusStore
{
    mutable std::mutex lock;
    DownloadStatus status;
    unsigned long long generation = 0;
};

// Never destroyed: a transfer thread may still report while the process ends.
StatusStore& Store()
{
    static StatusStore* store = new StatusStore;
    return *store;
}

// Changes the status when the transfer is still the current one.
template <class F> void UpdateIfCurrent(unsigned long long generation, F&& change)
{
    StatusStore& store = Store();
    std::lock_guard guard(store.lock);
    if (store.generation == generation)
        change(store.status);
}

SharedValue<std::string> DownloadCover;
std::atomic<int> DownloadHandled{1};

struct Transfer
{
    unsigned long long generation = 0;
    std::string body;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<Transfer*>(user)->body.append(data, size * count);
    return size * count;
}

int ReportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    UpdateIfCurrent(transfer->generation, [&](DownloadStatus& s) {
        if (total > 0 && s.state < 2)
            s.state = 2;
        s.total = total;
        s.done = done;
    });
    return 0;
}

// The target itself when free, else "name(2).mp3" ... "name(99).mp3"; empty when all are taken.
std::filesystem::path FreeName(const std::filesystem::path& target)
{
    std::error_code error;
    if (!std::filesystem::exists(target, error))
        return target;
    for (int n = 2; n <= 99; ++n) {
        std::filesystem::path other = target;
        other.replace_filename(target.stem().string() + "(" + std::to_string(n) + ")" + target.extension().string());
        if (!std::filesystem::exists(other, error))
            return other;
    }
    return {};
}

void RunTransfer(std::string url, std::filesystem::path target, unsigned long long generation)
{
    Transfer transfer{generation, {}};
    CURL* h = curl_easy_init();
    if (!h) {
        UpdateIfCurrent(generation, [](DownloadStatus& s) { s.state = 4; });
        return;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1LL << 30));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_easy_perform(h);
    curl_off_t total = -1;
    curl_off_t speed = 0;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    curl_easy_getinfo(h, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    curl_easy_cleanup(h);

    const auto done = static_cast<long long>(transfer.body.size());
    // Without a known length a short transfer cannot be told from a whole one.
    const bool whole = result == CURLE_OK && total > 0 && done == total;
    std::filesystem::path written;
    if (whole) {
        static std::mutex writing;  // one writer picks a free name at a time
        std::lock_guard guard(writing);
        written = FreeName(target);
        if (!written.empty() && !ReplaceFileAtomically(written, transfer.body, 0644))
            written.clear();
    }
    UpdateIfCurrent(generation, [&](DownloadStatus& s) {
        s.done = done;
        s.speed = speed;
        if (total > 0)
            s.total = total;
        s.state = written.empty() ? 4 : 3;
        if (!written.empty())
            s.localPath = written;
    });
}

std::string GbkPathText(const std::filesystem::path& path)
{
    return ConvertEncoding(path.string(), Encoding::Utf8, Encoding::Gbk);
}

// 1.8 s of 16-bit stereo PCM at 44100 Hz: two soft rising tones.
std::string FinishedSound()
{
    constexpr int rate = 44100;
    constexpr int frames = rate * 18 / 10;
    constexpr std::uint32_t dataBytes = frames * 4;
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

void PlayFinishedSound()
{
    static const std::string sound = FinishedSound();
    static AudioHandle last = 0;
    if (last)
        Audio.FreeStream(last);
    last = Audio.CreateStream({}, sound);
    Audio.Play(last);
}

void WriteSongTag(const std::filesystem::path& file)
{
    const std::string path = GbkPathText(file);
    Id3Tag tag;
    if (!ReadId3Tag(path, tag))
        return;
    tag.picture = DownloadCover.Get();
    tag.title = CurrentSong.title.Get();
    tag.artist = CurrentSong.uploader.Get();
    tag.url = CurrentSong.pageUrl.Get();
    tag.comment = "LUMO 歌曲id:" + CurrentSong.id.Get();
    WriteId3Tag(path, tag);
}

// The finished transfer counts as handled: a later tick leaves it alone.
void MarkHandled()
{
    DownloadHandled = 1;
    DownloadButton.Text("下载");
    DownloadButton.Disable(false);
}

} // namespace

void DownloadTask::Start(const std::string& url, const std::filesystem::path& target)
{
    unsigned long long generation = 0;
    {
        StatusStore& store = Store();
        std::lock_guard guard(store.lock);
        generation = ++store.generation;
        store.status = DownloadStatus{1, target, 0, 0, 0};
    }
    std::thread(RunTransfer, url, target, generation).detach();
}

DownloadStatus DownloadTask::GetStatus() const
{
    StatusStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.status;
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
    const std::filesystem::path folder = MusicFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path target = folder / DownloadFileName(TitleLabel.Text());
    if (std::filesystem::exists(target, error)) {
        ShowToolkitMessageBox(MainHwnd, "歌曲已经存在!", 0, "提示", MessageBoxIcon::None, {}, 160);
        return;
    }
    if (WorkerStopped())
        return;
    DownloadButton.Text("下载中");
    DownloadButton.Disable(true);
    Downloader.Start(CurrentSourceUrl.Get(), target);
    DownloadCover.Set(HttpRequest(InfoCover.Flags()));
    DownloadHandled = 0;
    SetWindowTimer(MainHwnd, "下载时钟", 500, PollDownload);
}

void PollDownload()
{
    const DownloadStatus status = Downloader.GetStatus();
    if (DownloadHandled == 1)
        return;
    if (status.state == 3) {
        MarkHandled();
        WriteSongTag(status.localPath);
        if (DownloadSoundOn == 1) {
            Audio.SetVolume(StreamHandle, 0);
            PlayFinishedSound();
            DelayPumping(1500);
            Audio.SetVolume(StreamHandle, VolumeBar.Pos() / 100.0f);
        }
        StopWindowTimer(MainHwnd, "下载时钟");
        return;
    }
    if (status.state == 4) {
        MarkHandled();
        StopWindowTimer(MainHwnd, "下载时钟");
        ShowToolkitMessageBox(MainHwnd, "下载失败!", 0, "提示", MessageBoxIcon::None, {}, 160);
        return;
    }
    if (status.total > 0)
        DownloadButton.Text("%" + std::to_string(status.done * 100 / status.total));
}
