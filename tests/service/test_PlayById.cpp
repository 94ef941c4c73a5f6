#include "service/PlayById.h"

#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/Utf8ToGbkText.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/Player.h"
#include "playback/PlayState.h"
#include "service/SongDetails.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowEvents.h"
#include "shell/MainWindowState.h"
#include "tests/support/BoxOpenMeanwhile.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/PlayerHost.h"
#include "tests/support/Wait.h"

namespace {

struct PlayByIdTest : ::testing::Test
{
    PlayerHost host;

    void SetUp() override
    {
        InitAudioEngine();
        WireMainWindowEvents();
        MainWindow.Show();
    }

    struct Fetch
    {
        bool disabledMeanwhile = false;
        std::string caption; // as the click left it, before the player's tick rewrites it
    };

    // Clicks "获取" the way the listener does and waits until the click is done with.
    static Fetch ClickFetch()
    {
        Fetch fetch;
        // The look at the button dies with this call when the click is over sooner.
        QObject scope;
        QTimer::singleShot(300, &scope, [&] { fetch.disabledMeanwhile = FetchByIdButton.Disable(); });
        EXPECT_TRUE(IsShown(FetchByIdButton));
        ClickControl(FetchByIdButton);
        EXPECT_TRUE(WaitUntil([] { return !FetchByIdButton.Disable(); }, 30000));
        fetch.caption = MainWindow.Title();
        PumpFor(50);
        return fetch;
    }

    int InfoRequests() const
    {
        int count = 0;
        for (const FakeRequest& request : host.fake.RequestsTo("/lumo.php"))
            count += request.Param("do") == "info";
        return count;
    }

    static void ExpectHintAndButtonBack()
    {
        EXPECT_EQ(SongIdEdit.Text(), "音乐ID");
        EXPECT_EQ(SongIdEdit.TextColor(), ToArgb(0x808080));
        EXPECT_FALSE(FetchByIdButton.Disable());
    }

    // A song of the fake whose stream is the short tone.
    static const FakeSong& ShortSong()
    {
        for (const FakeSong& song : FakeCatalogue::Shared().Songs())
            if (song.id % 5 != 0 && song.id % 7 != 0)
                return song;
        return FakeCatalogue::Shared().Songs().front();
    }

    // Fetches the short song and waits until it plays.
    static Fetch PlayShortSong()
    {
        SongIdEdit.Text(std::to_string(ShortSong().id));
        const Fetch fetch = ClickFetch();
        EXPECT_TRUE(fetch.disabledMeanwhile);
        EXPECT_TRUE(WaitUntil([] { return Audio.IsActive(StreamHandle) == 1; }, 8000)) << "the song did not play";
        return fetch;
    }
};

} // namespace

TEST_F(PlayByIdTest, FocusPutsTheHintAwayAndBack)
{
    MainWindow.Widget()->activateWindow();
    SongIdEdit.SetFocus();
    ASSERT_TRUE(WaitUntil([] { return SongIdEdit.Text().empty(); }));
    EXPECT_EQ(SongIdEdit.TextColor(), ToArgb(0));
    SongIdEdit.KillFocus();
    ASSERT_TRUE(WaitUntil([] { return SongIdEdit.Text() == "音乐ID"; }));
    EXPECT_EQ(SongIdEdit.TextColor(), ToArgb(0x808080));

    // Digits typed by the listener survive both focus changes.
    SongIdEdit.Text("123");
    SongIdEdit.TextColor(ToArgb(0));
    SongIdEdit.SetFocus();
    PumpFor(100);
    SongIdEdit.KillFocus();
    PumpFor(100);
    EXPECT_EQ(SongIdEdit.Text(), "123");
    EXPECT_EQ(SongIdEdit.TextColor(), ToArgb(0));
}

TEST_F(PlayByIdTest, AKnownIdPlaysTheSongInRepeatModeAndFillsThePanel)
{
    const FakeSong& song = ShortSong();
    const std::string name = Utf8ToGbkText(song.name);
    const std::string uploader = Utf8ToGbkText(FakeCatalogue::Shared().User(song.userId)->name);
    const Fetch fetch = PlayShortSong();
    EXPECT_GE(InfoRequests(), 1);
    EXPECT_EQ(PlayMode, 2);
    EXPECT_EQ(CurrentSoundId.Get(), std::to_string(song.id));
    EXPECT_EQ(fetch.caption, BaseCaption.Get() + "  -  " + name);
    EXPECT_EQ(TitleLabel.Text(), name);
    EXPECT_EQ(StatusLabel.Text(), uploader);
    EXPECT_FALSE(DownloadButton.Disable());
    EXPECT_FALSE(CoverImage.Image().empty());
    EXPECT_EQ(InfoUploaderLabel.Text(), UploaderLine(uploader, song.createTime));
    EXPECT_EQ(InfoDescEdit.Text(), Utf8ToGbkText(song.info));
    ExpectHintAndButtonBack();
}

// Text that names no song asks for id 0, and the service's answer decides: the unknown-id box,
// a second after the click at the soonest, as for any id.
TEST_F(PlayByIdTest, TextWithoutAnIdAsksForIdZero)
{
    for (const char* text : {"", "音乐ID", "abc", "0"}) {
        SCOPED_TRACE(text);
        host.fake.ClearLog();
        SongIdEdit.Text(text);
        MessageBoxAnswer answer(QStringLiteral("错误"), QStringLiteral("确认"));
        QElapsedTimer clock;
        clock.start();
        qint64 boxAfter = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (boxAfter < 0 && answer.Answered() == 1)
                boxAfter = clock.elapsed();
        });
        watch.start(5);
        ClickFetch();
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(answer.Text(), QStringLiteral("该id不存在!"));
        EXPECT_GE(boxAfter, 990);
        const std::vector<FakeRequest> asked = host.fake.RequestsTo("/lumo.php");
        ASSERT_EQ(InfoRequests(), 1);
        for (const FakeRequest& request : asked) {
            if (request.Param("do") != "info")
                continue;
            const std::string cookie = request.Header("Cookie");
            ASSERT_EQ(cookie.rfind("key=", 0), 0u) << cookie;
            EXPECT_EQ(std::stoll(request.Param("id")) + std::stoll(cookie.substr(4)) - FakeCatalogue::SongIdOffset(),
                      0);
        }
        EXPECT_NE(PlayMode, 2);
        ExpectHintAndButtonBack();
    }
}

// An unknown id gets the box, a failed request nothing; the song that played goes on either way.
TEST_F(PlayByIdTest, UnknownIdOrFailedRequestKeepsThePlayingSong)
{
    PlayShortSong();
    const AudioHandle playing = StreamHandle;
    const std::string id = CurrentSoundId.Get();
    const std::string unknownId = "99999999";
    ASSERT_EQ(FakeCatalogue::Shared().Song(99999999), nullptr);

    struct Case
    {
        const char* name;
        bool fail;
        int boxes;
    };
    for (const Case& c : {Case{"unknown id", false, 1}, Case{"dropped request", true, 0}}) {
        SCOPED_TRACE(c.name);
        if (c.fail)
            host.fake.SetFailure("/lumo.php", FakeFailure::Drop);
        host.fake.ClearLog();
        SongIdEdit.Text(unknownId);
        MessageBoxAnswer answer(QStringLiteral("错误"), QStringLiteral("确认"));
        EXPECT_TRUE(ClickFetch().disabledMeanwhile);
        EXPECT_EQ(InfoRequests(), 1);
        EXPECT_EQ(answer.Answered(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(answer.Text(), QStringLiteral("该id不存在!"));
        }
        EXPECT_EQ(StreamHandle, playing);
        EXPECT_EQ(Audio.IsActive(playing), 1);
        EXPECT_EQ(CurrentSoundId.Get(), id);
        EXPECT_EQ(PlayMode, 2);
        ExpectHintAndButtonBack();
    }
}

// The song played by its id starts again from the beginning when it ends.
TEST_F(PlayByIdTest, ASongPlayedByIdStartsAgainWhenItEnds)
{
    PlayShortSong();
    const AudioHandle first = StreamHandle;
    const std::string id = CurrentSoundId.Get();
    ProgressSlider.Value(100);
    OnSeek(); // to 100/102 of the length: the song ends a moment later
    ASSERT_TRUE(WaitUntil([&] { return StreamHandle != first && Audio.IsActive(StreamHandle) == 1; }, 15000));
    EXPECT_EQ(CurrentSoundId.Get(), id);
    EXPECT_EQ(PlayMode, 2);
    EXPECT_LT(Audio.GetPosition(StreamHandle), Audio.GetLength(StreamHandle) / 2) << "not from the beginning";
}

// The cover of the song is fetched while the window keeps answering.
TEST_F(PlayByIdTest, TheWindowAnswersWhileTheCoverComes)
{
    host.SlowCovers(1500);
    const std::string id = std::to_string(ShortSong().id);
    SongIdEdit.Text(id);
    EXPECT_GT(host.TimerRunsWhileACoverComes([] { ClickFetch(); }, id), 0);
    EXPECT_EQ(CurrentSoundId.Get(), id);
    EXPECT_FALSE(CoverImage.Image().empty());
    ExpectHintAndButtonBack();
}

// The reply is handled a second after the click at the soonest, however fast it came: the
// hint comes back first thing then.
TEST_F(PlayByIdTest, TheReplyIsHandledNoSoonerThanASecondAfterTheClick)
{
    const std::string id = std::to_string(ShortSong().id);
    SongIdEdit.Text(id);
    QElapsedTimer clock;
    clock.start();
    ClickControl(FetchByIdButton);
    ASSERT_TRUE(WaitUntil([] { return SongIdEdit.Text() == "音乐ID"; }, 8000));
    EXPECT_GE(clock.elapsed(), 990);
    EXPECT_TRUE(WaitUntil([&] { return CurrentSoundId.Get() == id; }, 8000));
}

// A box opened while the reply is awaited runs its own loop: the reply is handled in that loop
// all the same, and the song plays while the box is still open.
TEST_F(PlayByIdTest, ABoxOpenedDuringTheWaitDoesNotHoldThePlayBack)
{
    const std::string id = std::to_string(ShortSong().id);
    SongIdEdit.Text(id);
    EXPECT_TRUE(HappensWhileABoxIsOpen([] { ClickControl(FetchByIdButton); },
                                       [&] { return CurrentSoundId.Get() == id && Audio.IsActive(StreamHandle) == 1; }))
        << "the song waited for the box to close";
    EXPECT_TRUE(WaitUntil([] { return !FetchByIdButton.Disable(); }, 8000));
    EXPECT_EQ(CurrentSoundId.Get(), id);
    ExpectHintAndButtonBack();
}
