// The main road's benchmark, against the fake service on loopback:
//  (1) process start to the main window shown, next to the floor program (median of runs);
//  (2) station start to first audio, less the waits the program prescribes on that path;
//  (3) CPU seconds and peak RSS over 60 s of a playing station;
//  (4) the same station with 120 bullet comments scrolling and the desktop lyrics on.
// Each station runs in a process of its own with a fresh settings folder, so one run's lyrics
// cache or settings never shape the other's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <curl/curl.h>

#include "BenchStation.h"
#include "ProcessAge.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "playback/OverlayWindows.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "tests/support/FakeHosts.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeMusicApi.h"
#include "tools/fake-service/FakeService.h"

namespace {

// The waits on the path from a station start to the first song's audio: the start's 100 ms
// and 1000 ms, the play-next routine's 100 ms, the player thread's 100 ms.
constexpr double PrescribedWaitsMs = 1300;

// The overlay run's screenful of bullet comments.
constexpr int OverlayBulletCount = 120;

int StartupProbe()
{
    ShowMainWindow();
    std::printf("shown=%.1f\n", ProcessAgeMs());
    std::fflush(stdout);
    std::_Exit(0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double ProbeShownMs(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(20000);
    const std::string out = process.readAllStandardOutput().toStdString();
    const auto at = out.find("shown=");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 6));
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one station run measured.
struct StationRun {
    double firstAudioMs = -1;
    double cpuShare = -1;
    double peakMb = -1;
};

// The fake's station songs are mostly 10 s long, so that tests play through lists quickly;
// what a song costs at its start (its details, lyrics, comments and avatars) would weigh six
// times more than it does with real songs. Here every song is the 60 s tone.
void ServeMinuteLongSongs(FakeService& fake)
{
    for (const std::string_view name : {FakeMediaFile::Tone10s, FakeMediaFile::Steps})
        fake.Route("GET", MediaPath(name), [](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, ReadMediaFile(FakeMediaFile::Tone60s), "audio/mpeg");
        });
}

// Plays the fake's first channel for that long, the overlays on or off, and prints what it
// measured for the parent.
int StationProbe(FakeService& fake, bool overlays, int seconds)
{
    ServeMinuteLongSongs(fake);
    WriteSetting("弹幕", overlays ? "1" : "0");
    WriteSetting("歌词", overlays ? "1" : "0");
    SetFakeBulletCount(OverlayBulletCount);
    InitAudioEngine();
    ShowMainWindow();
    BuildOverlayWindows();
    PutFirstChannelInSlotOne();
    Pump([] { return false; }, 1500); // the start-up workers settle

    StationSlot = 1;
    QElapsedTimer click;
    click.start();
    bool heard = false;
    double firstAudioMs = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!heard && Audio.IsActive(StreamHandle) == 1 && Audio.GetPosition(StreamHandle) > 0) {
            heard = true;
            firstAudioMs = static_cast<double>(click.nsecsElapsed()) / 1e6;
        }
    });
    poll.start(1);
    StartStation();
    Pump([&] { return heard; }, 10000);
    poll.stop();

    const double cpu0 = CpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("first=%.3f cpu=%.4f peak=%.3f\n", firstAudioMs, cpu / seconds * 100.0, PeakRssMb());
    std::fflush(stdout);
    std::_Exit(0);
}

double Field(const std::string& out, const std::string& name)
{
    const auto at = out.find(name + "=");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + name.size() + 1));
}

StationRun RunStation(bool overlays, int seconds)
{
    UseFreshSandbox();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--station-probe"), QString::number(overlays ? 1 : 0), QString::number(seconds)});
    process.waitForFinished((seconds + 60) * 1000);
    const std::string out = process.readAllStandardOutput().toStdString();
    return {Field(out, "first"), Field(out, "cpu"), Field(out, "peak")};
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool startupProbe = argc > 1 && std::strcmp(argv[1], "--startup-probe") == 0;
    const bool stationProbe = argc > 3 && std::strcmp(argv[1], "--station-probe") == 0;
    const int seconds = argc > 2 && std::strcmp(argv[1], "--seconds") == 0 ? std::atoi(argv[2]) : 60;
    if (!startupProbe && !stationProbe)
        UseFreshSandbox(); // the probes run in the folders their parent made for them
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (startupProbe || stationProbe) {
        static FakeService fake;
        StartFakeForAllHosts(fake);
        if (startupProbe)
            return StartupProbe();
        return StationProbe(fake, std::atoi(argv[2]) != 0, std::atoi(argv[3]));
    }

    std::vector<double> ours, floor;
    for (int run = 0; run < 5; ++run) {
        ours.push_back(ProbeShownMs(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-probe")}));
        floor.push_back(ProbeShownMs(QStringLiteral(MAINROAD_FLOOR), {}));
    }
    const StationRun plain = RunStation(false, seconds);
    const StationRun overlaid = RunStation(true, seconds);

    const double ourStart = Median(ours), floorStart = Median(floor);
    const double beyond = plain.firstAudioMs - PrescribedWaitsMs;
    const double added = overlaid.cpuShare - plain.cpuShare;
    const std::string over = "over " + std::to_string(seconds) + " s";
    std::printf("display: Qt platform \"%s\"; audio: SDL driver \"%s\"; station songs of 60 s\n",
                QGuiApplication::platformName().toUtf8().constData(), getenv("SDL_AUDIODRIVER"));
    std::printf("%-48s %12s %12s %10s %10s\n", "measure", "lumo", "reference", "ratio", "goal");
    std::printf("%-48s %10.1fms %10.1fms %9.2fx %10s\n", "start to main window shown (median of 5)", ourStart,
                floorStart, ourStart / floorStart, "<= 1.5x");
    std::printf("%-48s %10.1fms %10.1fms %10s %10s\n", "station start to first audio", plain.firstAudioMs,
                PrescribedWaitsMs, "", "");
    std::printf("%-48s %10.1fms %12s %9.2fx %10s\n", "  beyond the prescribed waits", beyond, "100.0ms",
                beyond / 100.0, "<= 1.0x");
    std::printf("%-48s %11.2f%% %11s %9.2fx %10s\n", ("CPU of a station, overlays off, " + over).c_str(),
                plain.cpuShare, "2.00%", plain.cpuShare / 2.0, "<= 1.0x");
    std::printf("%-48s %10.1fMB %10s %9.2fx %10s\n", "  peak RSS (fake service inside)", plain.peakMb, "80.0MB",
                plain.peakMb / 80.0, "<= 1.0x");
    std::printf("%-48s %11.2f%% %11s %10s %10s\n",
                ("CPU with " + std::to_string(OverlayBulletCount) + " bullets and lyrics, " + over).c_str(),
                overlaid.cpuShare, "", "", "");
    std::printf("%-48s %11.2f%% %11s %9.2fx %10s\n", "  added by the overlays", added, "2.00%", added / 2.0,
                "<= 1.0x");
    std::printf("%-48s %10.1fMB %10s %9.2fx %10s\n", "  peak RSS (fake service inside)", overlaid.peakMb, "80.0MB",
                overlaid.peakMb / 80.0, "<= 1.0x");
    std::fflush(stdout);
    std::_Exit(0);
}
