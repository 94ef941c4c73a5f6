// The fault matrix of a playing station: each request a station makes (the playlists, the song
// details, the streams, the pictures, the lyrics, the bullet comments) meets each way a
// service fails, or a port where nothing listens, one pair per case. The program must not crash, the window must keep
// handling events, memory must stay bounded, and once the service is well again the next
// song must play.

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "playback/AudioEngine.h"
#include "playback/BulletComments.h"
#include "playback/Lyrics.h"
#include "playback/OverlayWindows.h"
#include "playback/Player.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowState.h"
#include "tests/support/FaultMatrix.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Wait.h"

namespace {

const std::array<FaultTarget, 8> Requests = {{
    {"Playlist", "POST", {"/channel/free-listen"}, RefusedAt::ApiHost},
    {"HotRecommendation", "GET", {"/sound/hot"}, RefusedAt::ApiHost},
    {"SongDetails", "POST", {"/lumo.php"}, RefusedAt::ScriptHost},
    {"Streams", "GET", {"/media/tone-10s.mp3", "/media/tone-60s.mp3", "/media/steps.mp3"}, RefusedAt::Songs},
    {"Pictures", "GET", {"/media/cover.png", "/media/cover.jpg", "/media/avatar.png"}, RefusedAt::Pictures},
    {"LyricsSearch", "GET", {"/search"}, RefusedAt::LyricsHost},
    {"LyricsDownload", "GET", {"/download"}, RefusedAt::LyricsHost},
    // The bullet comments share the API host with the playlist: refused, both are.
    {"BulletComments", "GET", {"/bullet/get"}, RefusedAt::ApiHost},
}};

struct StationFaults : ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>>
{
    PlayerHost host;

    void SetUp() override
    {
        InitAudioEngine();
        BuildOverlayWindows();
        LyricsOn = 1;
        BulletsOn = 1;
        LyricsFontSize = 30;
        UseShortHttpLimits();
    }

    void TearDown() override
    {
        KillThread(ToastThread.Get());
        StopAvatarThreads();
        WaitUntil([] { return BulletsBusy.load() == 0; }, 10000);
    }
};

} // namespace

TEST_P(StationFaults, NoCrashNoFreezeBoundedMemoryAndTheStationRecovers)
{
    const FaultTarget& request = Requests[std::get<0>(GetParam())];
    const Fault fault = Faults[std::get<1>(GetParam())].first;
    InjectFault(host.fake, request, fault);
    const EventGapWatch watch;
    // A refused request never reaches the fake: the station goes on as it can.
    const auto asked = [&] { return fault == Fault::RefusedPort || CountTargetRequests(host.fake, request) > 0; };
    // The hot recommendation is the station of slot 11; every other request is met on a channel's.
    StationSlot = request.paths.front() == "/sound/hot" ? 11 : 1;
    StartStation();
    WaitUntil(asked, 6000);
    // A song the lyrics service has nothing for sends no lyrics download: the next one will.
    for (int skip = 0; skip < 3 && !asked(); ++skip) {
        StartNextSongThread();
        WaitUntil(asked, 8000);
    }
    EXPECT_TRUE(asked()) << "the station never sent this request";
    // The fault runs its course meanwhile: the fake's 4 s waits and the short time-outs.
    PumpFor(4500);
    EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs) << "the window stopped handling events";
    EXPECT_LT(RssMb(), MemoryBoundMb);

    // Well again: the next song plays.
    HealFaults(host.fake);
    const AudioHandle before = StreamHandle.load();
    const auto playingAnother = [&] {
        const AudioHandle now = StreamHandle.load();
        return now != 0 && now != before && Audio.IsActive(now) == 1;
    };
    // The songs of a playlist fetched while their host was refused still point at that port: a
    // fresh start of the station brings URLs on the fake again.
    const auto another = fault == Fault::RefusedPort ? StartStation : StartNextSongThread;
    for (int attempt = 0; attempt < 3 && !playingAnother(); ++attempt) {
        another();
        WaitUntil(playingAnother, 10000);
    }
    EXPECT_TRUE(playingAnother()) << "no song played once the service was well again";
    EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs) << "the window stopped handling events";
}

INSTANTIATE_TEST_SUITE_P(Matrix, StationFaults,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Requests.size()),
                                            ::testing::Range<std::size_t>(0, Faults.size())),
                         [](const ::testing::TestParamInfo<StationFaults::ParamType>& cell) {
                             return std::string(Requests[std::get<0>(cell.param)].name) + "_" +
                                    Faults[std::get<1>(cell.param)].second;
                         });
