// The main road's benchmark, against the fake service on loopback:
//  (1) process launch to the main window's first paint, next to the floor program (median of 9
//      alternating launches): the program's own executable as the listener starts it, against
//      the fake service in the bench's process, the paint probe preloaded into both;
//  (2) station start to first audio, less the waits the program prescribes on that path;
//  (3) CPU seconds and peak RSS over 60 s of a playing station;
//  (4) the same station with 120 bullet comments scrolling and the desktop lyrics on;
//  (5) on that station, a song change with 120 comments: CPU and threads created.
// On X, each CPU row has the X server's and the compositor's CPU over the same seconds beside
// the program's: what the program makes the display do is its cost too.
// Each station runs in a process of its own with a fresh settings folder, so one run's lyrics
// cache or settings never shape the other's. Everything runs twice: on Qt's offscreen platform,
// and on an X server of the bench's own (Xvfb) with a compositor (xcompmgr) on QT_QPA_PLATFORM=xcb.
// "--startup-only" measures (1) alone; MAINROAD_PROGRAM names another build of the program to
// launch instead of this build's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "BenchDisplay.h"
#include "BenchStation.h"
#include "FirstPaint.h"
#include "common/Utf8ToGbkText.h"
#include "common/WorkingSet.h"
#include "platform/system/WindowHandles.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/Player.h"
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

// Every thread the process starts passes here, whoever starts it (the program's workers, Qt's,
// curl's, SDL's): a song change's cost includes the threads it makes. The fake service inside
// the bench starts a thread per connection; those are counted apart, as the program's server
// would not be on its machine.
namespace {
std::atomic<int> ThreadsCreated{0};
std::atomic<int> FakeThreadsCreated{0};
// While set, the threads made are the fake service's own (its accept loop).
std::atomic<bool> StartingFake{false};
std::mutex FakeThreadsLock;
std::vector<pthread_t> FakeThreads;

bool OnFakeThread()
{
    std::lock_guard guard(FakeThreadsLock);
    return std::find(FakeThreads.begin(), FakeThreads.end(), pthread_self()) != FakeThreads.end();
}

// With MAINROAD_TRACE_THREADS set, the song change records who starts each thread: the
// creating call stacks, counted, are printed on standard error after the change.
constexpr int TracedFrames = 14;
std::atomic<bool> TracingThreads{false};
std::mutex TracedLock;
std::map<std::vector<void*>, int>& TracedStacks()
{
    static auto* stacks = new std::map<std::vector<void*>, int>;
    return *stacks;
}

void TraceThreadCreation()
{
    void* frames[TracedFrames + 2];
    const int count = backtrace(frames, TracedFrames + 2);
    // The hook's own frame is left out.
    std::vector<void*> stack(frames + std::min(count, 1), frames + count);
    std::lock_guard guard(TracedLock);
    ++TracedStacks()[stack];
}
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const bool fake = StartingFake.load() || OnFakeThread();
    ++(fake ? FakeThreadsCreated : ThreadsCreated);
    if (TracingThreads.load() && !fake)
        TraceThreadCreation();
    const int made = next(thread, attributes, body, argument);
    if (made == 0 && StartingFake.load()) {
        std::lock_guard guard(FakeThreadsLock);
        FakeThreads.push_back(*thread);
    }
    return made;
}

namespace {

// The waits on the path from a station start to the first song's audio: the start's 100 ms
// and 1000 ms, the play-next routine's 100 ms, the player thread's 100 ms.
constexpr double PrescribedWaitsMs = 1300;

// The overlay run's screenful of bullet comments.
constexpr int OverlayBulletCount = 120;

// A song change is measured over this long from the next command: the new song's start, its
// comments two seconds in (and their fetch's two-second wait), their layout and avatars.
constexpr int SongChangeSeconds = 8;

// Names the X server's and the compositor's processes to a station probe.
constexpr const char* DisplayPidsVariable = "MAINROAD_DISPLAY_PIDS";

// "function at file:line" of each frame, by addr2line on the module the frame lies in.
std::string FrameName(void* frame)
{
    Dl_info info{};
    if (!dladdr(frame, &info) || !info.dli_fname)
        return "?";
    const auto offset = reinterpret_cast<std::uintptr_t>(frame) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
    char command[1024];
    std::snprintf(command, sizeof command, "addr2line -f -C -s -e '%s' 0x%zx 2>/dev/null", info.dli_fname,
                  static_cast<std::size_t>(offset));
    std::string name;
    if (FILE* pipe = popen(command, "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            name += std::string(line, strcspn(line, "\n")) + " ";
        pclose(pipe);
    }
    const std::string module = std::filesystem::path(info.dli_fname).filename().string();
    return name.empty() || name[0] == '?' ? module + "+" + std::to_string(offset) : name + "[" + module + "]";
}

void PrintTracedThreads()
{
    std::vector<std::pair<int, std::vector<void*>>> byCount;
    for (const auto& [stack, count] : TracedStacks())
        byCount.emplace_back(count, stack);
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, stack] : byCount) {
        std::fprintf(stderr, "threads: %d started from\n", count);
        for (void* frame : stack)
            std::fprintf(stderr, "    %s\n", FrameName(frame).c_str());
    }
}

// The environment with the folders of a fresh sandbox.
QProcessEnvironment InFreshSandbox(QProcessEnvironment environment)
{
    UseFreshSandbox();
    for (const auto& [variable, sub] : SandboxFolders)
        environment.insert(QString::fromUtf8(variable), QString::fromUtf8(getenv(variable)));
    return environment;
}

// The figures of the runs that gave one (a failed run gives -1), in order.
std::vector<double> Measured(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    std::sort(values.begin(), values.end());
    return values;
}

double Median(const std::vector<double>& values)
{
    const std::vector<double> measured = Measured(values);
    return measured.empty() ? -1 : measured[measured.size() / 2];
}

double Fastest(const std::vector<double>& values)
{
    const std::vector<double> measured = Measured(values);
    return measured.empty() ? -1 : measured.front();
}

// The program as the listener starts it: its own executable, or the one MAINROAD_PROGRAM
// names (another build of it, to compare).
QString ProgramUnderTest()
{
    const char* named = getenv("MAINROAD_PROGRAM");
    return QString::fromLocal8Bit(named && *named ? named : MAINROAD_PROGRAM);
}

// Milliseconds from the launch of a program to the first paint of its window, which the
// preloaded paint probe reports; -1 when it never says.
double ProbeShownMs(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    const double launch = MonotonicMs();
    process.start(program, {});
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    const std::string out = process.readAllStandardOutput().toStdString();
    const auto at = out.find("shown=");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 6)) - launch;
}

// The launches' environment: one sandbox for all of them, the hosts at the fake service that
// runs in the bench's own process, and the paint probe preloaded.
QProcessEnvironment LaunchEnvironment(const QProcessEnvironment& platform, int fakePort)
{
    QProcessEnvironment environment = InFreshSandbox(platform);
    const QString host = QStringLiteral("127.0.0.1:") + QString::number(fakePort);
    for (const char* variable : {"LUMO_SCRIPT_HOST", "LUMO_API_HOST", "LUMO_WEB_HOST", "LUMO_LYRICS_HOST"})
        environment.insert(QString::fromLatin1(variable), host);
    environment.insert(QStringLiteral("LUMO_SONG_ID_OFFSET"), QString::fromLatin1(TestSongIdOffset));
    const QString preloaded = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QStringLiteral(MAINROAD_PAINT_PROBE) +
                           (preloaded.isEmpty() ? QString() : QStringLiteral(":") + preloaded));
    return environment;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The display's processes named by the parent (none on the offscreen platform).
struct DisplayPids
{
    long long server = 0;
    long long compositor = 0;
};

DisplayPids DisplayPidsOfParent()
{
    DisplayPids pids;
    if (const char* named = getenv(DisplayPidsVariable))
        std::sscanf(named, "%lld,%lld", &pids.server, &pids.compositor);
    return pids;
}

// CPU shares over one measured span: the program's, the X server's and the compositor's, in
// percent of one core (-1: not measured).
struct CpuShares
{
    double program = -1;
    double server = -1;
    double compositor = -1;
};

// Takes the three CPU figures at the start of a span and gives their shares at its end.
class CpuSpan
{
  public:
    explicit CpuSpan(DisplayPids pids) : m_pids(pids) { Restart(); }
    void Restart()
    {
        m_clock.start();
        m_program = CpuSeconds();
        m_server = ProcessCpuSeconds(m_pids.server);
        m_compositor = ProcessCpuSeconds(m_pids.compositor);
    }
    CpuShares Shares() const
    {
        const double seconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
        auto share = [&](double before, double now) {
            return before < 0 || now < 0 || seconds <= 0 ? -1 : (now - before) / seconds * 100.0;
        };
        return {share(m_program, CpuSeconds()), share(m_server, ProcessCpuSeconds(m_pids.server)),
                share(m_compositor, ProcessCpuSeconds(m_pids.compositor))};
    }
    // CPU seconds of the program since the start.
    double ProgramSeconds() const { return CpuSeconds() - m_program; }

  private:
    DisplayPids m_pids;
    QElapsedTimer m_clock;
    double m_program = 0;
    double m_server = -1;
    double m_compositor = -1;
};

// What one station run measured.
struct StationRun
{
    double firstAudioMs = -1;
    CpuShares cpu;
    double peakMb = -1;
    // The song change of an overlaid run: its CPU shares over the span, its program CPU
    // seconds and the threads it created.
    CpuShares changeCpu;
    double changeCpuMs = -1;
    double changeThreads = -1;
    double changeFakeThreads = -1; // the fake service's, one per connection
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

    auto idle = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    CpuSpan span(DisplayPidsOfParent());
    idle(seconds * 1000);
    const CpuShares steady = span.Shares();
    std::printf("first=%.3f cpu=%.4f xcpu=%.4f ccpu=%.4f\n", firstAudioMs, steady.program, steady.server,
                steady.compositor);
    if (overlays) {
        // A song change with its comments, once the steady figures are in.
        const int threadsBefore = ThreadsCreated.load();
        const int fakeThreadsBefore = FakeThreadsCreated.load();
        span.Restart();
        TracingThreads = getenv("MAINROAD_TRACE_THREADS") != nullptr;
        StartNextSongThread();
        idle(SongChangeSeconds * 1000);
        TracingThreads = false;
        const CpuShares change = span.Shares();
        std::printf("changecpu=%.4f changexcpu=%.4f changeccpu=%.4f changems=%.3f changethreads=%d "
                    "changefakethreads=%d\n",
                    change.program, change.server, change.compositor, span.ProgramSeconds() * 1000.0,
                    ThreadsCreated.load() - threadsBefore, FakeThreadsCreated.load() - fakeThreadsBefore);
        std::fflush(stdout);
        PrintTracedThreads();
    }
    std::printf("peak=%.3f\n", PeakRssMb());
    std::fflush(stdout);
    std::_Exit(0);
}

double Field(const std::string& out, const std::string& name)
{
    // A name at the start of the output or after a space: "cpu" is not the end of "xcpu".
    auto at = out.find(name + "=");
    while (at != std::string::npos && at > 0 && out[at - 1] != ' ' && out[at - 1] != '\n')
        at = out.find(name + "=", at + 1);
    return at == std::string::npos ? -1 : std::stod(out.substr(at + name.size() + 1));
}

StationRun RunStation(bool overlays, int seconds, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(InFreshSandbox(environment));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--station-probe"), QString::number(overlays ? 1 : 0), QString::number(seconds)});
    process.waitForFinished((seconds + 60) * 1000);
    const std::string out = process.readAllStandardOutput().toStdString();
    StationRun run;
    run.firstAudioMs = Field(out, "first");
    run.cpu = {Field(out, "cpu"), Field(out, "xcpu"), Field(out, "ccpu")};
    run.peakMb = Field(out, "peak");
    run.changeCpu = {Field(out, "changecpu"), Field(out, "changexcpu"), Field(out, "changeccpu")};
    run.changeCpuMs = Field(out, "changems");
    run.changeThreads = Field(out, "changethreads");
    run.changeFakeThreads = Field(out, "changefakethreads");
    return run;
}

// Where the probes run: a Qt platform and the environment that selects it.
struct Platform
{
    std::string name;
    QProcessEnvironment environment;
};

constexpr int StartupRuns = 9;

// What one platform measured.
struct Figures
{
    double ourStart = -1; // medians
    double floorStart = -1;
    double ourStartMin = -1;
    double floorStartMin = -1;
    StationRun plain;
    StationRun overlaid;
};

Figures Measure(const Platform& platform, int seconds, int fakePort, bool startupOnly)
{
    Figures figures;
    std::vector<double> ours, floor;
    const QProcessEnvironment environment = LaunchEnvironment(platform.environment, fakePort);
    // One launch of each first, not counted: the program's first start in the sandbox, and
    // both executables in the page cache.
    ProbeShownMs(ProgramUnderTest(), environment);
    ProbeShownMs(QStringLiteral(MAINROAD_FLOOR), environment);
    for (int run = 0; run < StartupRuns; ++run) {
        ours.push_back(ProbeShownMs(ProgramUnderTest(), environment));
        floor.push_back(ProbeShownMs(QStringLiteral(MAINROAD_FLOOR), environment));
    }
    figures.ourStart = Median(ours);
    figures.floorStart = Median(floor);
    figures.ourStartMin = Fastest(ours);
    figures.floorStartMin = Fastest(floor);
    if (startupOnly)
        return figures;
    figures.plain = RunStation(false, seconds, platform.environment);
    figures.overlaid = RunStation(true, seconds, platform.environment);
    return figures;
}

// A figure, or "-" when its run failed.
std::string Cell(double value, const char* format)
{
    if (value < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Shares of one core: the program's, and on X the server's and the compositor's beside it.
std::string Shares(const CpuShares& cpu)
{
    std::string cell = Cell(cpu.program, "%.2f %%");
    if (cpu.server >= 0 || cpu.compositor >= 0)
        cell += " (X " + Cell(cpu.server, "%.2f") + ", comp " + Cell(cpu.compositor, "%.2f") + ")";
    return cell;
}

CpuShares Less(const CpuShares& a, const CpuShares& b)
{
    auto less = [](double x, double y) { return x >= 0 && y >= 0 ? x - y : -1; };
    return {less(a.program, b.program), less(a.server, b.server), less(a.compositor, b.compositor)};
}

void PrintTable(const std::vector<Platform>& platforms, const std::vector<Figures>& figures, int seconds)
{
    const std::string over = std::to_string(seconds) + " s";
    std::printf(
        "audio: SDL driver \"%s\"; station songs of 60 s; start-up: median of %d alternating launches of each\n",
        getenv("SDL_AUDIODRIVER"), StartupRuns);
    std::printf("CPU in %% of one core: the program's, on X (the X server's, the compositor's) over the same span\n");
    std::printf("%-48s", "measure");
    for (const Platform& platform : platforms)
        std::printf(" | %-32s", platform.name.c_str());
    std::printf(" | %s\n", "goal");
    auto row = [&](const std::string& name, const std::function<std::string(const Figures&)>& cell, const char* goal) {
        std::printf("%-48s", name.c_str());
        for (const Figures& f : figures)
            std::printf(" | %-32s", cell(f).c_str());
        std::printf(" | %s\n", goal);
    };
    auto ratio = [](double ours, double floor) {
        return Cell(ours, "%.1f ms") + " / " + Cell(floor, "%.1f ms") + " = " +
               Cell(ours >= 0 && floor > 0 ? ours / floor : -1, "%.2fx");
    };
    row(
        "launch to main window painted (lumo / bare)",
        [&](const Figures& f) { return ratio(f.ourStart, f.floorStart); }, "<= 2.0x");
    row(
        "  the fastest launch of each", [&](const Figures& f) { return ratio(f.ourStartMin, f.floorStartMin); }, "-");
    row(
        "station start to first audio, beyond the waits",
        [](const Figures& f) {
            return Cell(f.plain.firstAudioMs >= 0 ? f.plain.firstAudioMs - PrescribedWaitsMs : -1, "%.1f ms") + " (" +
                   Cell(f.plain.firstAudioMs, "%.1f") + " - " + Cell(PrescribedWaitsMs, "%.0f") + ")";
        },
        "<= 100 ms");
    row(
        "CPU of a station, overlays off, " + over, [](const Figures& f) { return Shares(f.plain.cpu); }, "< 2 %");
    row(
        "CPU with " + std::to_string(OverlayBulletCount) + " bullets and lyrics, " + over,
        [](const Figures& f) { return Shares(f.overlaid.cpu); }, "< 2 % (+X < 4 %)");
    row(
        "  added by the overlays", [](const Figures& f) { return Shares(Less(f.overlaid.cpu, f.plain.cpu)); }, "< 1 %");
    row(
        "song change, " + std::to_string(OverlayBulletCount) + " comments, " + std::to_string(SongChangeSeconds) +
            " s: CPU",
        [](const Figures& f) { return Shares(f.overlaid.changeCpu); }, "-");
    row(
        "  its CPU time and threads created",
        [](const Figures& f) {
            return Cell(f.overlaid.changeCpuMs, "%.0f ms") + ", " + Cell(f.overlaid.changeThreads, "%.0f threads") +
                   " (fake " + Cell(f.overlaid.changeFakeThreads, "%.0f") + ")";
        },
        "-");
    row(
        "peak RSS, overlays off (fake service inside)",
        [](const Figures& f) { return Cell(f.plain.peakMb, "%.1f MB"); }, "-");
    row(
        "peak RSS, overlays on (fake service inside)",
        [](const Figures& f) { return Cell(f.overlaid.peakMb, "%.1f MB"); }, "< 60 MB");
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool stationProbe = argc > 3 && std::strcmp(argv[1], "--station-probe") == 0;
    const int seconds = argc > 2 && std::strcmp(argv[1], "--seconds") == 0 ? std::atoi(argv[2]) : 60;
    const bool startupOnly = argc > 1 && std::strcmp(argv[1], "--startup-only") == 0;
    if (!stationProbe)
        UseFreshSandbox(); // the probes run in the folders their parent made for them
    LimitHeapArenas();     // as the program's main does
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    static FakeService fake;
    StartingFake = true;
    const int fakePort = StartFakeForAllHosts(fake);
    StartingFake = false;
    if (stationProbe)
        return StationProbe(fake, std::atoi(argv[2]) != 0, std::atoi(argv[3]));

    std::vector<Platform> platforms{{"offscreen", QProcessEnvironment::systemEnvironment()}};
    platforms.back().environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    XServer x;
    if (x.Start()) {
        platforms.push_back({"xcb, Xvfb + xcompmgr", QProcessEnvironment::systemEnvironment()});
        platforms.back().environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        platforms.back().environment.insert(QStringLiteral("DISPLAY"), x.Display());
        platforms.back().environment.insert(QString::fromLatin1(DisplayPidsVariable), x.Pids());
    } else {
        std::fprintf(stderr, "mainroad_bench: no X server (Xvfb and xcompmgr wanted): offscreen only\n");
    }
    std::vector<Figures> figures;
    for (const Platform& platform : platforms)
        figures.push_back(Measure(platform, seconds, fakePort, startupOnly));
    x.Stop();
    PrintTable(platforms, figures, seconds);
    std::fflush(stdout);
    std::_Exit(0);
}
