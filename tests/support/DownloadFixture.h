#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/PlayState.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "shell/TimerNames.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"

// The main window ready for a click on the download button: the song 晴天 (id 4242, the fake's
// cover) is the current one, the fake serves the 10 s tone at ToneSongPath, and the finished
// sound is off. Base is the gtest fixture to build on (a plain or a parameterised test).
template <class Base = ::testing::Test> struct DownloadFixture : Base
{
    static constexpr const char* ToneSongPath = "/dl/plain.mp3";

    PlayerHost host;

    void SetUp() override
    {
        InitAudioEngine();
        WireMainWindowEvents();
        host.fake.Route("GET", ToneSongPath, [](const FakeRequest& request, FakeReply& reply) {
            ServeBytes(request, reply, ReadMediaFile(FakeMediaFile::Tone10s), "audio/mpeg");
        });
        CurrentSoundId.Set("4242");
        CurrentSong.id.Set("4242");
        CurrentSong.title.Set("晴天");
        CurrentSong.coverUrl.Set(host.MediaUrl(FakeMediaFile::CoverJpg));
        DownloadSoundOn = 0;
        // The channel page puts the player bar's texts back once it is laid out; let it finish
        // before a test writes its own title there.
        EXPECT_TRUE(WaitUntil([] { return TitleLabel.Tips() == "「lumo流萤」"; }, 8000));
    }

    // A poll still running would tick into the next test's window.
    ~DownloadFixture() override { StopWindowTimer(MainHwnd, DownloadTimer); }
};

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
