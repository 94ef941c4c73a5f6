// A long run on the fake service: a station plays through song changes (default 100) with
// bullet comments and the desktop lyrics on. Every other song plays to its end, the others are
// skipped with the next command after a few seconds, so both ways a song ends are taken. After
// each ten changes it prints the resident memory, the peak and the thread count: they should
// settle, not climb with the songs played.
//   longrun_bench [changes] [skip after seconds]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
#include <curl/curl.h>

#include "BenchStation.h"
#include "common/WorkingSet.h"
#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/BulletComments.h"
#include "playback/Lyrics.h"
#include "playback/OverlayWindows.h"
#include "playback/Player.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowState.h"
#include "shell/Settings.h"
#include "shell/TimerNames.h"
#include "tests/support/FakeHosts.h"
#include "tools/fake-service/FakeMusicApi.h"
#include "tools/fake-service/FakeService.h"

namespace {

constexpr int BulletCount = 60;

// The song playing now: its stream, once it plays.
AudioHandle PlayingStream()
{
    const AudioHandle stream = StreamHandle.load();
    return stream && Audio.IsActive(stream) == 1 ? stream : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int changes = argc > 1 ? std::atoi(argv[1]) : 100;
    const int skipAfterMs = (argc > 2 ? std::atoi(argv[2]) : 3) * 1000;
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    LimitHeapArenas(); // as the program does at its start
    UseFreshSandbox();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    static FakeService fake;
    StartFakeForAllHosts(fake);
    SetFakeBulletCount(BulletCount);
    WriteSetting("弹幕", "1");
    WriteSetting("歌词", "1");
    InitAudioEngine();
    ShowMainWindow();
    BuildOverlayWindows();
    PutFirstChannelInSlotOne();
    Pump([] { return false; }, 1500); // the start-up workers settle

    std::printf("%d song changes, %d bullet comments a song, lyrics on; every other song skipped after %d s\n", changes,
                BulletCount, skipAfterMs / 1000);
    std::printf("%8s %8s %9s %9s %9s %8s %7s %7s\n", "changes", "time s", "RSS MB", "peak MB", "heap MB", "threads",
                "lyrics", "bullets");
    QElapsedTimer clock;
    clock.start();
    StationSlot = 1;
    StartStation();
    Pump([] { return PlayingStream() != 0; }, 20000);
    std::printf("%8d %8.1f %9.1f %9.1f %9.1f %8d %7s %7s\n", 0, clock.elapsed() / 1000.0, RssMb(), PeakRssMb(),
                HeapInUseMb(), ThreadCount(), "", "");
    std::fflush(stdout);

    int done = 0, withLyrics = 0, withBullets = 0;
    AudioHandle current = PlayingStream();
    while (done < changes && current) {
        QElapsedTimer song;
        song.start();
        bool lyrics = false, bullets = false, skipped = false;
        // The fake's songs last 10 s, a few 60 s; a change that takes over two minutes has stalled.
        Pump(
            [&] {
                lyrics = lyrics || LyricsLoaded.load() == 1;
                bullets = bullets || !BulletJson.Get().empty();
                if (done % 2 == 1 && !skipped && song.elapsed() > skipAfterMs) {
                    skipped = true;
                    StartNextSongThread();
                }
                const AudioHandle now = PlayingStream();
                return now && now != current;
            },
            120000);
        const AudioHandle next = PlayingStream();
        if (!next || next == current)
            break;
        current = next;
        ++done;
        if (std::getenv("LONGRUN_VERBOSE"))
            std::fprintf(stderr, "change %d after %.1f s%s\n", done, song.elapsed() / 1000.0,
                         skipped ? " (skipped)" : "");
        withLyrics += lyrics;
        withBullets += bullets;
        if (done % 10 == 0) {
            std::printf("%8d %8.1f %9.1f %9.1f %9.1f %8d %7d %7d\n", done, clock.elapsed() / 1000.0, RssMb(),
                        PeakRssMb(), HeapInUseMb(), ThreadCount(), withLyrics, withBullets);
            std::fflush(stdout);
        }
    }
    if (done < changes) {
        const AudioHandle stream = StreamHandle.load();
        std::printf("stopped after %d changes: no next song within two minutes (stream %u, state %d; station idle %d, "
                    "queue at %d of %d, player timer %s)\n",
                    done, static_cast<unsigned>(stream), Audio.IsActive(stream), StationIdle.load(), QueuePos.load(),
                    QueueOrderSize(), WindowTimerRunning(MainHwnd, PlayerTickTimer) ? "running" : "stopped");
    }
    std::fflush(stdout);
    std::_Exit(done == changes ? 0 : 1);
}
