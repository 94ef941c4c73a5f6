#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/Utf8ToGbkText.h"
#include "common/WindowTimers.h"
#include "playback/AudioEngine.h"
#include "playback/PlayState.h"
#include "service/ChannelTiles.h"
#include "service/ListPageControls.h"
#include "service/SongRow.h"
#include "shell/MainWindow.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeMedia.h"

// The main window built as start-up builds it, against the fake service, with the song lists
// and channel tile 1 (the fake's first channel) in place, whoever builds them.
struct PlayerHost
{
    FakeService fake;
    const FakeChannel* channel = nullptr;

    PlayerHost()
    {
        StartFakeForAllHosts(fake);
        BindTestMainWindow();
        BuildMainWindow();
        for (ListBox* list : {&SongList, &CollectionList, &LikesList}) {
            if (!list->GetHandle()) {
                list->Create(MainWindow, 1, 40, 370, 280);
                InsertSongColumns(*list);
            }
        }
        channel = FakeCatalogue::Shared().ChannelPage(1).front();
        if (!ChannelTiles[1].GetHandle())
            ChannelTiles[1].Create(MainWindow, 10, 10, 60, 60, std::string());
        if (!ChannelTileLabels[1].GetHandle())
            ChannelTileLabels[1].Create(MainWindow, 10, 70, 60, 20);
        ChannelTiles[1].Flags(std::to_string(channel->id));
        ChannelTileLabels[1].Text(Utf8ToGbkText(channel->name));
    }

    // Ends what the test left playing: the player, the tick, the retry chains.
    ~PlayerHost()
    {
        NewPlayGeneration();
        KillThread(PlayerThread.Get());
        StopWindowTimer(MainHwnd, "时钟");
        Audio.FreeStream(StreamHandle);
    }

    // The URL of one of the fake's media files.
    std::string MediaUrl(std::string_view name) const
    {
        return "http://127.0.0.1:" + std::to_string(fake.Port()) + MediaPath(name);
    }
};

// The program leaves with _Exit so that detached workers never race the globals' destructors;
// the player's tests leave the same way once every test has run.
class LeaveLikeTheProgram : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::fflush(nullptr);
        std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }
};
inline const bool LeaveLikeTheProgramRegistered =
    (::testing::AddGlobalTestEnvironment(new LeaveLikeTheProgram), true);
