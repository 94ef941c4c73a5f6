#include "service/SongDetails.h"

#include <string>

#include <gtest/gtest.h>

#include "playback/PlaySources.h"
#include "playback/PlayState.h"
#include "shell/MainWindowControls.h"
#include "common/Utf8ToGbkText.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Wait.h"

TEST(SongDetails, UploaderLineDates)
{
    EXPECT_EQ(UploaderLine("Ann", 1451577600), "用户[Ann]于2016年01月01日上传");
    EXPECT_EQ(UploaderLine("Ann", 1451577600000), "用户[Ann]于2016年01月01日上传");
    EXPECT_EQ(UploaderLine("", 0), "用户[]于1970年01月01日上传");
}

TEST(SongDetails, FillsThePageAndCurrentSongAndDropsALateReply)
{
    PlayerHost host;
    const FakeSong& song = FakeCatalogue::Shared().Songs().at(3);
    CurrentSoundId.Set(std::to_string(song.id));
    TitleLabel.Text("T");
    FromCollection = 1; // a collection song takes its cover and uploader from the reply
    LoadSongDetails();
    const std::string uploader = Utf8ToGbkText(FakeCatalogue::Shared().User(song.userId)->name);
    EXPECT_EQ(InfoUploaderLabel.Text(), UploaderLine(uploader, song.createTime));
    EXPECT_EQ(InfoUploaderLabel.Flags(), uploader);
    EXPECT_EQ(InfoDescEdit.Text(), Utf8ToGbkText(song.info));
    EXPECT_EQ(StatusLabel.Text(), uploader);
    EXPECT_FALSE(InfoCover.Flags().empty());
    EXPECT_FALSE(CoverImage.Image().empty());
    EXPECT_EQ(CurrentSong.id.Get(), std::to_string(song.id));
    EXPECT_EQ(CurrentSong.title.Get(), "T");
    EXPECT_EQ(CurrentSong.uploader.Get(), uploader);
    EXPECT_EQ(CurrentSong.pageUrl.Get(),
              "http://127.0.0.1:" + std::to_string(host.fake.Port()) + "/sound/" + std::to_string(song.id));

    // A reply that comes after the next song started changes nothing.
    host.fake.ClearLog();
    host.fake.SetFailure("/lumo.php", FakeFailure::Slow, 800);
    InfoUploaderLabel.Text("newer");
    CurrentSong.id.Set("newer");
    // The details worker of the song as StartSongDetailsThread starts it, kept here so that the
    // test waits for its end (the late reply read) instead of for a time.
    const unsigned generation = PlayGeneration.load();
    const ThreadHandle details = StartThread([generation] { LoadSongDetailsOf(generation); });
    ASSERT_TRUE(host.fake.WaitForRequests("/lumo.php", 1, 2000));
    NewPlayGeneration();
    ASSERT_TRUE(WaitUntil([&] { return details->Ended(); }, 8000));
    PumpFor(50);
    EXPECT_EQ(InfoUploaderLabel.Text(), "newer");
    EXPECT_EQ(CurrentSong.id.Get(), "newer");
}
