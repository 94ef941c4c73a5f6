#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QTimer>

#include <gtest/gtest.h>

#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/PlayState.h"
#include "service/ChannelPage.h"
#include "service/ChannelTiles.h"
#include "shell/MainWindow.h"
#include "shell/TimerNames.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeMedia.h"

// The main window built as start-up builds it, against the fake service, with the first
// channel page laid out by its loader (tile 1 is the fake's first channel).
struct PlayerHost
{
    FakeService fake;
    const FakeChannel* channel = nullptr;
    // Cover requests of SlowCovers waiting for their reply.
    std::shared_ptr<std::atomic<int>> coversPending = std::make_shared<std::atomic<int>>(0);

    PlayerHost()
    {
        StartFakeForAllHosts(fake);
        BindTestMainWindow();
        BuildMainWindow();
        channel = FakeCatalogue::Shared().ChannelPage(1).front();
        const std::string id = std::to_string(channel->id);
        EXPECT_TRUE(WaitUntil([&] { return ChannelPagesShown() >= 1 && ChannelTiles[1].Flags() == id; }, 8000))
            << "the first channel page did not arrive";
    }

    // Ends what the test left playing: the player, the tick, the retry chains.
    ~PlayerHost()
    {
        NewPlayGeneration();
        KillThread(PlayerThread.Get());
        StopWindowTimer(MainHwnd, PlayerTickTimer);
        Audio.FreeStream(StreamHandle);
    }

    // The URL of one of the fake's media files.
    std::string MediaUrl(std::string_view name) const
    {
        return "http://127.0.0.1:" + std::to_string(fake.Port()) + MediaPath(name);
    }

    // From now on the fake's two cover pictures come ms late; the channel page's own pictures
    // are in first, so that only the covers of the songs are slowed.
    void SlowCovers(int ms)
    {
        EXPECT_TRUE(WaitUntil(
            [] {
                for (int n = 1; n <= 10; ++n)
                    if (ChannelTiles[n].GetHandle() && !ChannelTiles[n].HasRoundImage())
                        return false;
                return true;
            },
            8000))
            << "the channel page's pictures did not arrive";
        for (std::string_view name : {FakeMediaFile::CoverPng, FakeMediaFile::CoverJpg}) {
            fake.Route("GET", MediaPath(name),
                       [pending = coversPending, ms, name](const FakeRequest& request, FakeReply& reply) {
                           ++*pending;
                           std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                           --*pending;
                           ServeBytes(request, reply, ReadMediaFile(name), "image/*");
                       });
        }
    }

    // Runs the step beside a 20 ms timer and counts its runs while a slow cover was awaited and
    // the song was not yet `song` (waited for, when the step goes on in posted steps): 0 when
    // the step held the UI thread for the whole wait.
    int TimerRunsWhileACoverComes(const std::function<void()>& step, const std::string& song) const
    {
        int runs = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { runs += *coversPending > 0 && CurrentSoundId.Get() != song; });
        probe.start(20);
        step();
        WaitUntil([&] { return CurrentSoundId.Get() == song; }, 15000);
        probe.stop();
        return runs;
    }

    // A stream that has a length and is stopped: a song that has ended.
    AudioHandle EndedStream() const
    {
        const AudioHandle stream = Audio.CreateStream({}, {}, MediaUrl(FakeMediaFile::Tone10s));
        EXPECT_NE(stream, 0u);
        EXPECT_EQ(Audio.IsActive(stream), 0);
        return stream;
    }

    // The current song, once it plays with the player's tick started, with the tick stopped
    // again so that the test drives the ticks itself. False when it did not come.
    static bool PlaysWithoutTick(const std::string& soundId)
    {
        const bool plays = WaitUntil(
            [&] {
                return CurrentSoundId.Get() == soundId && Audio.IsActive(StreamHandle) == 1 &&
                       WindowTimerRunning(MainHwnd, PlayerTickTimer);
            },
            15000);
        StopWindowTimer(MainHwnd, PlayerTickTimer);
        return plays;
    }
};
