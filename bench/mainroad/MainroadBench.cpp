// The main road's benchmark, against the fake service on loopback:
//  (1) process start to the main window shown, next to the floor program (median of runs);
//  (2) station start to first audio, less the waits the program prescribes on that path;
//  (3) CPU seconds and peak RSS over 60 s of a playing station.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <curl/curl.h>

#include "ProcessAge.h"
#include "common/Utf8ToGbkText.h"
#include "platform/system/WindowHandles.h"
#include "platform/toolkit/HostWindow.h"
#include "platform/toolkit/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "service/ChannelTiles.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "tests/support/FakeHosts.h"
#include "tools/fake-service/FakeCatalogue.h"

namespace {

// The waits on the path from a station start to the first song's audio: the start's 100 ms
// and 1000 ms, the play-next routine's 100 ms, the player thread's 100 ms.
constexpr double PrescribedWaitsMs = 1300;

void Pump(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// The main window as start-up makes it, built and shown.
void ShowMainWindow()
{
    HostWindowOptions options;
    options.title = "LUMO流萤";
    MainHwnd = CreateHostWindow(options);
    WindowAttributes attributes;
    attributes.captionbtn = 471;
    attributes.filltype = 2;
    MainWindow.BindWindow(MainHwnd, attributes);
    BuildMainWindow();
    WireMainWindowEvents();
    MainWindow.Show();
    Pump([] { QWidget* w = WidgetOfHandle(MainHwnd); return w && w->isVisible(); }, 5000);
}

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

double PeakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool probe = argc > 1 && std::strcmp(argv[1], "--startup-probe") == 0;
    const int seconds = argc > 2 && std::strcmp(argv[1], "--seconds") == 0 ? std::atoi(argv[2]) : 60;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    FakeService fake;
    StartFakeForAllHosts(fake);
    if (probe)
        return StartupProbe();

    std::vector<double> ours, floor;
    for (int run = 0; run < 5; ++run) {
        ours.push_back(ProbeShownMs(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-probe")}));
        floor.push_back(ProbeShownMs(QStringLiteral(MAINROAD_FLOOR), {}));
    }

    InitAudioEngine();
    ShowMainWindow();
    const FakeChannel* channel = FakeCatalogue::Shared().ChannelPage(1).front();
    if (!ChannelTiles[1].GetHandle())
        ChannelTiles[1].Create(MainWindow, 10, 10, 60, 60, std::string());
    if (!ChannelTileLabels[1].GetHandle())
        ChannelTileLabels[1].Create(MainWindow, 10, 70, 60, 20);
    ChannelTiles[1].Flags(std::to_string(channel->id));
    ChannelTileLabels[1].Text(Utf8ToGbkText(channel->name));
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
    const double cpuShare = cpu / seconds * 100.0;
    const double peak = PeakRssMb();

    const double ourStart = Median(ours), floorStart = Median(floor);
    const double beyond = firstAudioMs - PrescribedWaitsMs;
    std::printf("%-44s %12s %12s %10s %10s\n", "measure", "lumo", "reference", "ratio", "goal");
    std::printf("%-44s %10.1fms %10.1fms %9.2fx %10s\n", "start to main window shown (median of 5)", ourStart,
                floorStart, ourStart / floorStart, "<= 1.5x");
    std::printf("%-44s %10.1fms %10.1fms %10s %10s\n", "station start to first audio", firstAudioMs,
                PrescribedWaitsMs, "", "");
    std::printf("%-44s %10.1fms %12s %9.2fx %10s\n", "  beyond the prescribed waits", beyond, "100.0ms",
                beyond / 100.0, "<= 1.0x");
    std::printf("%-44s %11.2f%% %11s %9.2fx %10s\n", ("CPU over " + std::to_string(seconds) + " s of a station").c_str(),
                cpuShare, "2.00%", cpuShare / 2.0, "<= 1.0x");
    std::printf("%-44s %10.1fMB %10s %9.2fx %10s\n", "peak RSS (process, fake service inside)", peak, "80.0MB",
                peak / 80.0, "<= 1.0x");
    std::fflush(stdout);
    std::_Exit(0);
}
