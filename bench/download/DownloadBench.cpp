// A song of the given size (MB) from a server in a child process that makes its bytes as it
// sends them, into a file through the background downloader, then its tag rewritten. Prints
// the downloading process's peak memory (VmHWM) and how long the rewrite took.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>
#include <httplib.h>

#include "platform/system/BackgroundDownloader.h"
#include "playback/Id3Tag.h"

namespace {

// Reads VmHWM, the process's peak resident size in kB, from /proc; gives -1 if the line is absent.
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// A small tag, then bytes that stand for the audio.
void Fill(char* out, size_t offset, size_t length)
{
    // The lengths are given explicitly because the bytes contain NULs that would otherwise end the
    // C strings.
    static const std::string head =
        std::string("ID3\x03\0\0\0\0\0\x14", 10) + "TIT2" + std::string("\0\0\0\x05\0\0\0Big", 10);
    for (size_t i = 0; i < length; ++i) {
        const size_t at = offset + i;
        // Each byte depends only on its absolute offset, so the file is the same whatever pieces
        // it is sent in. For example, offset 30 gives 3930 % 251 = 165.
        out[i] = at < head.size() ? head[at] : static_cast<char>(at * 131 % 251);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    // Shifting by 20 bits gives mebibytes, so the default of 1024 gives 1 GiB.
    const auto size = static_cast<size_t>(megabytes) << 20;
    httplib::Server server;
    server.Get("/big.mp3", [size](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size, "audio/mpeg", [](size_t offset, size_t length, httplib::DataSink& sink) {
            // Each piece is at most 64 KiB, so the server never holds the whole song; the provider
            // is called again for the rest.
            std::string piece(std::min<size_t>(length, 1 << 16), '\0');
            Fill(piece.data(), offset, piece.size());
            return sink.write(piece.data(), piece.size());
        });
    });
    // The port is bound before the fork, so the parent knows it and the serving child inherits the
    // socket. The child's memory stays out of the parent's VmHWM.
    const int port = server.bind_to_any_port("127.0.0.1");
    const pid_t child = fork();
    if (child == 0) {
        server.listen_after_bind();
        _exit(0);
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumo-download-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    std::mutex lock;
    std::condition_variable ended;
    // -1 means the download has not ended; the Ended event stores its value here, and the wait
    // predicate tests for a value of at least 0.
    long long bytes = -1;
    DownloadTaskRecord record;
    record.url = "http://127.0.0.1:" + std::to_string(port) + "/big.mp3";
    record.target = folder / "big.mp3";
    record.onEvent = [&](int event, const DownloadTaskHandle&, long long value) {
        if (event == DownloaderEvent::Ended) {
            std::lock_guard guard(lock);
            bytes = value;
            ended.notify_all();
        }
        return 0;
    };
    const auto start = std::chrono::steady_clock::now();
    const DownloadTaskHandle task = AddDownloadTask(record);
    {
        std::unique_lock guard(lock);
        // The predicate also covers an Ended event that arrives before the wait begins.
        ended.wait(guard, [&] { return bytes >= 0; });
    }
    const double downloadS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The peak is taken here, before the rewrite, so the second reading shows whether the tag
    // rewrite raised it.
    const long downloadPeak = PeakKb();

    Id3Tag tag;
    const std::string file = task->LocalPath().string();
    const auto tagStart = std::chrono::steady_clock::now();
    ReadId3Tag(file, tag);
    tag.title = "Big";
    tag.comment = "LUMO 歌曲id:1";
    const bool written = WriteId3Tag(file, tag);
    const double tagS = std::chrono::duration<double>(std::chrono::steady_clock::now() - tagStart).count();

    std::printf("size=%lld MB received=%lld bytes download=%.1f s peak after download=%ld KB\n", megabytes, bytes,
                downloadS, downloadPeak);
    std::printf("tag rewrite=%s %.2f s peak after rewrite=%ld KB\n", written ? "ok" : "FAILED", tagS, PeakKb());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::filesystem::remove_all(folder);
    // Succeeds only when exactly the served size was received and the tag was written.
    return bytes == static_cast<long long>(size) && written ? 0 : 1;
}
