// The song download against every way the song's host fails and against a port where nothing
// listens: a failed download shows "下载失败!", gives the button back and leaves no file; a
// download that the host only slowed is saved whole. The window keeps handling events and
// memory stays bounded throughout.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/SongDownload.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "shell/TimerNames.h"
#include "tests/support/DownloadClick.h"
#include "tests/support/DownloadFixture.h"
#include "tests/support/FaultMatrix.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/ShownBoxes.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"

namespace {

const std::string SongPath = DownloadFixture<>::ToneSongPath;

// What a case leaves: nothing and the failure box, or the song's file.
enum class Outcome { Failed, SavedWhole, SavedAsSent };

Outcome OutcomeOf(Fault fault)
{
    switch (fault) {
    case Fault::SlowPastTheTimeOut:
    case Fault::StalledMidBody:
        // Both waits lie within the downloader's own time-outs: the song comes, only late.
        return Outcome::SavedWhole;
    case Fault::TruncatedJson:
        // The host announces the shorter length itself: nothing tells the download that more is missing.
        return Outcome::SavedAsSent;
    default: return Outcome::Failed;
    }
}

struct DownloadFaults : DownloadFixture<::testing::TestWithParam<std::size_t>>
{
    ShownBoxes boxes;
};

} // namespace

TEST_P(DownloadFaults, AFailedDownloadTellsTheListenerAndLeavesNoFile)
{
    const Fault fault = Faults[GetParam()].first;
    const FaultTarget target{"Download", "GET", {SongPath}, RefusedAt::Songs};
    const std::string url = fault == Fault::RefusedPort
                                ? "http://127.0.0.1:" + std::to_string(RefusedPortNumber()) + SongPath
                                : host.fake.BaseUrl() + SongPath;
    InjectFault(host.fake, target, fault);

    const EventGapWatch watch;
    ClickDownload("晴天", url);
    ASSERT_TRUE(WaitUntil([&] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Boxes().empty() || DownloadPollEnded(); }, 60000))
        << "the download never ended";
    PumpFor(100);
    EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs) << "the window stopped handling events";
    EXPECT_LT(RssMb(), MemoryBoundMb);
    EXPECT_TRUE(WaitUntil(DownloadPollEnded, 5000)) << "the button did not come back";
    EXPECT_FALSE(DownloadButton.Disable());

    const std::string song = ReadMediaFile(FakeMediaFile::Tone10s);
    const Outcome outcome = OutcomeOf(fault);
    if (outcome == Outcome::Failed) {
        EXPECT_EQ(boxes.Boxes(), (std::vector<ShownBoxes::Box>{{"提示", "下载失败!"}}));
        EXPECT_TRUE(MusicFiles().empty()) << MusicFiles().front();
        return;
    }
    EXPECT_EQ(boxes.Boxes(), std::vector<ShownBoxes::Box>{});
    ASSERT_EQ(MusicFiles().size(), 1u);
    const std::string saved = ReadFileBytes(MusicFiles().front());
    // The tag goes in front of the audio the host sent.
    const std::string audio = outcome == Outcome::SavedWhole ? song : song.substr(0, song.size() / 2);
    ASSERT_GE(saved.size(), audio.size());
    EXPECT_TRUE(saved.substr(saved.size() - audio.size()) == audio) << "the saved audio is not what the host sent";
}

INSTANTIATE_TEST_SUITE_P(Matrix, DownloadFaults, ::testing::Range<std::size_t>(0, Faults.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& cell) { return Faults[cell.param].second; });
