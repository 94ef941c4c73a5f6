// Our audio layer against GStreamer on the same loopback URL, each in a child
// process of its own so that CPU time and peak memory are the player's alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>

#include "platform/audio/AudioLibrary.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Plays url to its end (or only to its first audio); prints the milliseconds from open to the
// first mixed audio.
int Play(const std::string& url, bool toTheEnd)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    AudioLibrary::Init();
    auto start = Clock::now();
    AudioHandle h = AudioLibrary::StreamCreateURL(url);
    double openMs = MsSince(start);
    if (!h || !AudioLibrary::ChannelPlay(h, false))
        return 1;
    while (AudioLibrary::ChannelGetPosition(h) <= 0 && MsSince(start) < 10000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::printf("first=%.1f open=%.1f\n", MsSince(start), openMs);
    std::fflush(stdout);
    if (!toTheEnd)
        std::_Exit(0);
    while (AudioLibrary::ChannelIsActive(h) != AudioLibrary::Stopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    AudioLibrary::Free();
    return 0;
}

// Plays url for the given seconds of wall time (an endless stream never stops by itself).
int PlayFor(const std::string& url, double seconds)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    AudioLibrary::Init();
    auto start = Clock::now();
    AudioHandle h = AudioLibrary::StreamCreateURL(url);
    if (!h || !AudioLibrary::ChannelPlay(h, false))
        return 1;
    while (MsSince(start) < seconds * 1000 && AudioLibrary::ChannelIsActive(h) != AudioLibrary::Stopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    AudioLibrary::Free();
    return 0;
}

struct Run
{
    double cpuSeconds = -1;
    double peakMb = -1;
    double firstMs = -1;
    std::string output;
};

// Runs argv as a child; the first line of its output matching marker is timed from the launch.
Run Measure(const std::vector<std::string>& args, const std::string& marker)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    auto launch = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Run run;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
        if (run.firstMs < 0 && run.output.find(marker) != std::string::npos)
            run.firstMs = MsSince(launch);
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Run{};
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

// Peak memory against streams that never end or claim to be huge: each bounded by the
// source's window, never by what the server sends.
int Hostile(const char* self, double seconds)
{
    FakeService fake;
    if (fake.StartWithAllRoutes() == 0)
        return 1;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string base = fake.BaseUrl() + MediaPath(FakeMediaFile::Tone60s);
    const std::pair<const char*, std::string> cases[] = {
        {"endless stream", base + "?endless=1"},
        {"claims 1 GB", base + "?endless=1&announce=1000000000"},
        {"claims 10^12 bytes", base + "?endless=1&announce=1000000000000"},
    };
    std::printf("%-24s%14s   (each played for %.0f s)\n", "hostile stream", "peak RSS (MB)", seconds);
    int failed = 0;
    for (const auto& [name, url] : cases) {
        Run run = Measure({self, "--play-for", std::to_string(seconds), url}, "\x01");
        std::printf("%-24s%14.1f\n", name, run.peakMb);
        failed += run.peakMb < 0;
    }
    fake.Stop();
    return failed ? 1 : 0;
}

constexpr int FirstAudioRuns = 7;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void Row(const char* name, double ours, double theirs, const char* format, const char* goal)
{
    std::printf("%-28s", name);
    std::printf(format, ours);
    std::printf(format, theirs);
    if (ours >= 0 && theirs > 0)
        std::printf("%10.2f", ours / theirs);
    else
        std::printf("%10s", "-");
    std::printf("   %s\n", goal);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--play")
        return Play(argv[2], true);
    if (argc == 3 && std::string(argv[1]) == "--first")
        return Play(argv[2], false);
    if (argc == 4 && std::string(argv[1]) == "--play-for")
        return PlayFor(argv[3], std::atof(argv[2]));
    if (argc >= 2 && std::string(argv[1]) == "--hostile")
        return Hostile(argv[0], argc >= 3 ? std::atof(argv[2]) : 30);

    FakeService fake;
    if (fake.StartWithAllRoutes() == 0) {
        std::fprintf(stderr, "audio_bench: the fake service did not start\n");
        return 1;
    }
    std::string url = fake.BaseUrl() + MediaPath(FakeMediaFile::Tone60s);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::printf("playing %s in real time, twice...\n", url.c_str());
    std::fflush(stdout);
    Run ours = Measure({argv[0], "--play", url}, "first=");
    const std::string gst = "gst-launch-1.0";
    Run theirs = Measure({gst, "-q", "playbin", "uri=" + url, "audio-sink=fakesink sync=true"}, "\x01");
    // Time to first audio in runs of their own, so printing costs nothing above: the median of
    // several, ours from the open call, gstreamer's from its launch to its sink's first buffer.
    std::vector<double> oursFirst, theirsFirst;
    for (int run = 0; run < FirstAudioRuns; ++run) {
        const Run one = Measure({argv[0], "--first", url}, "first=");
        const auto at = one.output.find("first=");
        oursFirst.push_back(at == std::string::npos ? -1 : std::atof(one.output.c_str() + at + 6));
        theirsFirst.push_back(
            Measure({gst, "-v", "playbin", "uri=" + url, "audio-sink=fakesink sync=true silent=false num-buffers=1"},
                    "chain")
                .firstMs);
    }
    ours.firstMs = Median(oursFirst);
    theirs.firstMs = Median(theirsFirst);
    fake.Stop();

    std::printf("\n%-28s%12s%12s%10s   %s\n", "60 s MP3 over loopback", "ours", "gstreamer", "ratio", "goal");
    Row("CPU seconds", ours.cpuSeconds, theirs.cpuSeconds, "%12.3f", "ratio <= 0.6");
    Row("peak RSS (MB)", ours.peakMb, theirs.peakMb, "%12.1f", "-");
    Row("first audio (ms)", ours.firstMs, theirs.firstMs, "%12.1f", "ours <= 20 ms");
    std::printf("(first audio: median of %d; ours from the open call, gstreamer from its launch; -1: the run "
                "failed)\n",
                FirstAudioRuns);
    return ours.cpuSeconds < 0 ? 1 : 0;
}
