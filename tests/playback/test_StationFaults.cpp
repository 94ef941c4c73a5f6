// The fault matrix of a playing station: each request a station makes (the playlist, the song
// details, the streams, the pictures, the lyrics, the bullet comments) meets each way a
// service fails, one pair per case. The program must not crash, the window must keep
// handling events, memory must stay bounded, and once the service is well again the next
// song must play.
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/HttpRequest.h"
#include "playback/AudioEngine.h"
#include "playback/BulletComments.h"
#include "playback/Lyrics.h"
#include "playback/OverlayWindows.h"
#include "playback/Player.h"
#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowState.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeRoutes.h"

namespace {

struct Request {
    const char* name;
    const char* method;
    std::vector<std::string> paths;
};

const std::array<Request, 7> Requests = {{
    {"Playlist", "POST", {"/channel/free-listen"}},
    {"SongDetails", "POST", {"/lumo.php"}},
    {"Streams", "GET", {"/media/tone-10s.mp3", "/media/tone-60s.mp3", "/media/steps.mp3"}},
    {"Pictures", "GET", {"/media/cover.png", "/media/cover.jpg", "/media/avatar.png"}},
    {"LyricsSearch", "GET", {"/search"}},
    {"LyricsDownload", "GET", {"/download"}},
    {"BulletComments", "GET", {"/bullet/get"}},
}};

enum class Fault { EmptyBody, Html, TruncatedJson, SlowPastTheTimeOut, StalledMidBody, Dropped, NotFound,
                   DeepNesting, InvalidUtf8, HugeBody, GiantPicture };

const std::array<std::pair<Fault, const char*>, 11> Faults = {{
    {Fault::EmptyBody, "EmptyBody"}, {Fault::Html, "Html"}, {Fault::TruncatedJson, "TruncatedJson"},
    {Fault::SlowPastTheTimeOut, "SlowPastTheTimeOut"}, {Fault::StalledMidBody, "StalledMidBody"},
    {Fault::Dropped, "Dropped"}, {Fault::NotFound, "NotFound"}, {Fault::DeepNesting, "DeepNesting"},
    {Fault::InvalidUtf8, "InvalidUtf8"}, {Fault::HugeBody, "HugeBody"}, {Fault::GiantPicture, "GiantPicture"},
}};

std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

std::string BigEndian32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A valid PNG header that claims 100000 x 100000 pixels, with almost no data behind it.
std::string GiantPng()
{
    const std::string header = BigEndian32(100000) + BigEndian32(100000) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

std::string DeepJson()
{
    return std::string(200000, '[') + std::string(200000, ']');
}

// The memory a case may reach: the fake service in the same process holds copies of a huge
// body too.
constexpr double MemoryBoundMb = UnderAddressSanitizer ? 1200 : 400;

double RssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Puts the fault on every path of the request.
void Inject(FakeService& fake, const Request& request, Fault fault)
{
    const auto answer = [&](std::string body, const std::string& type) {
        for (const std::string& path : request.paths)
            fake.Route(request.method, path, [body, type](const FakeRequest&, FakeReply& reply) { reply.Content(body, type); });
    };
    const auto fail = [&](FakeFailure failure, int ms, long afterBytes) {
        for (const std::string& path : request.paths)
            fake.SetFailure(path, failure, ms, afterBytes);
    };
    switch (fault) {
    case Fault::EmptyBody: fail(FakeFailure::EmptyBody, 0, 0); break;
    case Fault::Html: fail(FakeFailure::Html, 0, 0); break;
    case Fault::TruncatedJson: fail(FakeFailure::TruncatedJson, 0, 0); break;
    case Fault::SlowPastTheTimeOut: fail(FakeFailure::Slow, 4000, 0); break;
    case Fault::StalledMidBody: fail(FakeFailure::Stall, 4000, 40); break;
    case Fault::Dropped: fail(FakeFailure::Drop, 0, 40); break;
    case Fault::NotFound: fail(FakeFailure::NotFound, 0, 0); break;
    case Fault::DeepNesting: answer(DeepJson(), "application/json"); break;
    case Fault::InvalidUtf8:
        answer("{\"result\":{\"data\":[{\"id\":\"\xff\xfe\",\"name\":\"\xc0\xaf\xed\xa0\x80\",\"source\":\"\x80\"}],"
               "\"info\":\"\xf8\x88\x80\x80\x80\"}}",
               "application/json");
        break;
    case Fault::HugeBody: answer(std::string(40 << 20, '['), "application/json"); break;
    case Fault::GiantPicture: answer(GiantPng(), "image/png"); break;
    }
}

void Heal(FakeService& fake)
{
    fake.ClearFailures();
    RegisterAllRoutes(fake);
}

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
        HttpLimits limits = CurrentHttpLimits();
        limits.connectTimeoutMs = 2000;
        limits.stallMs = 1500;
        SetHttpLimits(limits);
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
    const Request& request = Requests[std::get<0>(GetParam())];
    const Fault fault = Faults[std::get<1>(GetParam())].first;
    Inject(host.fake, request, fault);

    // The window's thread handles its events throughout: the longest gap between two ticks.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    tick.start(20);

    const auto asked = [&] {
        int count = 0;
        for (const std::string& path : request.paths)
            count += host.fake.CountRequests(path);
        return count > 0;
    };
    StationSlot = 1;
    StartStation();
    PumpFor(6000);
    // A song the lyrics service has nothing for sends no lyrics download: the next one will.
    for (int skip = 0; skip < 3 && !asked(); ++skip) {
        StartNextSongThread();
        WaitUntil(asked, 8000);
    }
    EXPECT_TRUE(asked()) << "the station never sent this request";
    PumpFor(3000);
    EXPECT_LT(longestGap, 1500) << "the window stopped handling events";
    EXPECT_LT(RssMb(), MemoryBoundMb);

    // Well again: the next song plays.
    Heal(host.fake);
    const AudioHandle before = StreamHandle.load();
    const auto playingAnother = [&] {
        const AudioHandle now = StreamHandle.load();
        return now != 0 && now != before && Audio.IsActive(now) == 1;
    };
    for (int attempt = 0; attempt < 3 && !playingAnother(); ++attempt) {
        StartNextSongThread();
        WaitUntil(playingAnother, 10000);
    }
    EXPECT_TRUE(playingAnother()) << "no song played once the service was well again";
    EXPECT_LT(longestGap, 1500) << "the window stopped handling events";
}

INSTANTIATE_TEST_SUITE_P(Matrix, StationFaults,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Requests.size()),
                                            ::testing::Range<std::size_t>(0, Faults.size())),
                         [](const ::testing::TestParamInfo<StationFaults::ParamType>& cell) {
                             return std::string(Requests[std::get<0>(cell.param)].name) + "_" +
                                    Faults[std::get<1>(cell.param)].second;
                         });
