#include "service/Collection.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QProcess>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include "common/Files.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/PlayState.h"
#include "service/CollectionFile.h"
#include "service/CollectionRows.h"
#include "service/CollectionText.h"
#include "service/ListPageControls.h"
#include "service/ListPageMenus.h"
#include "service/ListPageViews.h"
#include "service/SongRow.h"
#include "shell/MainWindowControls.h"
#include "tests/service/CollectionSaveWriter.h"
#include "tests/support/BoxOpenMeanwhile.h"
#include "tests/support/ChooseMenuItem.h"
#include "tests/support/ClickButton.h"
#include "tests/support/EventGapWatch.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;

namespace {

// "-这是分隔符-" in GBK, written out so that the file's bytes do not hang on the compiler's charset.
const std::string Sep = "\x2D\xD5\xE2\xCA\xC7\xB7\xD6\xB8\xF4\xB7\xFB\x2D";

std::string Line(const std::string& url, const std::string& name, const std::string& uploader, const std::string& id)
{
    return url + Sep + name + Sep + uploader + Sep + id + "\r\n";
}

std::string CollectionLine(const SongRow& row)
{
    return Line(row.sourceUrl, row.name, row.uploader, row.songId);
}

std::optional<std::string> FileBytes()
{
    return ReadFileBytes(CollectionFilePath(), 1 << 26);
}

void WriteCollection(const std::string& bytes)
{
    std::ofstream(CollectionFilePath(), std::ios::binary | std::ios::trunc) << bytes;
}

// Number, URL, name, uploader, id and liked mark of each row.
using Cells = std::vector<std::string>;
std::vector<Cells> RowsOf(const ListBox& list)
{
    std::vector<Cells> rows;
    for (const SongRow& row : ReadSongRows(list))
        rows.push_back({row.number, row.sourceUrl, row.name, row.uploader, row.songId, std::to_string(row.data)});
    return rows;
}

// The main window as start-up builds it, its collection loaded from a file of one song: the
// start-up load has run when a test begins, and the list and the file are empty again.
class CollectionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(m_fake), 0);
        WriteCollection(Line("http://start/0.mp3", "起始", "u", "1"));
        ShowTestMainWindow();
        ASSERT_TRUE(WaitUntil([] { return CollectionList.GetCellText(1, SongColumn::SongId) == "1"; }))
            << "the start-up did not load the collection file";
        fs::remove(CollectionFilePath());
        CollectionList.ClearRows();
    }
    void TearDown() override { m_fake.Stop(); }

    FakeService m_fake;
};

// Clicks the player's "收藏" and waits for its "成功" to come and go.
void ClickCollect()
{
    CollectButton.Disable(false);
    ClickButton(CollectButton);
    EXPECT_TRUE(WaitUntil([] { return CollectButton.Text() == "成功"; }));
    EXPECT_TRUE(WaitUntil([] { return CollectButton.Text() == "收藏"; }));
}

} // namespace

TEST_F(CollectionTest, SavedFileHasTheGoldenGbkLinesAndReadsBackAsTheSameFields)
{
    AppendSongRow(CollectionList, {"http://h/a.mp3", "1", "晚风", "小萤", "230001", 1});
    AppendSongRow(CollectionList, {"http://h/b.mp3", "2", "a\r\nb-这是分隔符-c", "x\ny", "230002", 0});
    SaveCollectionFile();
    // 晚风 CD ED B7 E7, 小萤 D0 A1 D3 A9; no number, no mark, CR LF after each line; the line
    // breaks of a field and the dash that begins a separator in it are escaped (ESC and a letter).
    const std::string golden = "http://h/a.mp3" + Sep + "\xCD\xED\xB7\xE7" + Sep + "\xD0\xA1\xD3\xA9" + Sep +
                               "230001\r\n" + "http://h/b.mp3" + Sep +
                               "a\x1Br\x1Bnb\x1B"
                               "d\xD5\xE2\xCA\xC7\xB7\xD6\xB8\xF4\xB7\xFB-c" +
                               Sep + "x\x1Bny" + Sep + "230002\r\n";
    EXPECT_EQ(FileBytes(), golden);

    LoadCollectionFile();
    EXPECT_EQ(RowsOf(CollectionList),
              (std::vector<Cells>{{"1", "http://h/a.mp3", "晚风", "小萤", "230001", "0"},
                                  {"2", "http://h/b.mp3", "a\r\nb-这是分隔符-c", "x\ny", "230002", "0"}}));

    // An empty collection has no file.
    CollectionList.ClearRows();
    SaveCollectionFile();
    EXPECT_FALSE(fs::exists(CollectionFilePath()));
}

// Whatever a field holds, the program's own file gives it back as it was, in any column: the
// name and uploader come from the service as they are. A field that can stand in a line is
// written byte for byte, so the lines of such fields are what other readers of the file know.
TEST(CollectionText, EveryFieldReadsBackAsWrittenAndPlainFieldsStandAsTheyAre)
{
    const std::string head = Sep.substr(0, Sep.size() - 1);  // "-这是分隔符"
    const std::string inner = Sep.substr(1, Sep.size() - 2); // "这是分隔符"
    struct FieldCase
    {
        const char* what;
        std::string field;
        bool plain; // written as it is
    };
    const FieldCase cases[] = {
        {"ends in the separator's head", "UP" + head, false},
        {"is the separator's head", head, false},
        {"holds a separator", "a" + Sep + "b", false},
        {"holds separators sharing a dash", "a" + Sep + inner + "-" + inner + "-b", false},
        {"is two separators", Sep + Sep, false},
        {"holds a CR LF", "a\r\nb", false},
        {"holds a lone LF and a lone CR", "x\ny\rz", false},
        {"ends in a lone lead byte", "\xB7", false},
        {"ends in a lone lead byte after a whole character", "\xCD\xED\xB7", false},
        {"holds the escape byte and its letters",
         "\x1B"
         "e\x1B"
         "d\x1B"
         "z\x1B",
         false},
        {"holds a zero byte", std::string("a\0b", 3), false},
        {"begins with the separator without its first dash", inner + "-x", true},
        {"an old broken-up separator", "a" + head + " -b", true},
        {"dashes", "-a--b-", true},
        {"a name", "\xCD\xED\xB7\xE7 (live) - 2015", true},
        {"a tab", "a\tb", true},
        {"empty", "", true},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The field in each column, and beside plain fields.
        const std::vector<SongRow> rows = {{c.field, "", c.field, c.field, c.field, 0},
                                           {"http://h/a.mp3", "", c.field, "u", "230001", 0},
                                           {"http://h/b.mp3", "", "n", c.field, "230002", 0}};
        const std::string text = CollectionFileText(rows);
        EXPECT_EQ(CountOccurrences(text, Sep), 9);
        EXPECT_EQ(CountOccurrences(text, "\r\n"), 3);
        const std::vector<SongRow> back = ParseCollectionFile(text);
        ASSERT_EQ(back.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(back[i].sourceUrl, rows[i].sourceUrl) << i;
            EXPECT_EQ(back[i].name, rows[i].name) << i;
            EXPECT_EQ(back[i].uploader, rows[i].uploader) << i;
            EXPECT_EQ(back[i].songId, rows[i].songId) << i;
        }
        if (c.plain) {
            EXPECT_EQ(text, CollectionLine(rows[0]) + CollectionLine(rows[1]) + CollectionLine(rows[2]));
        }
    }
    // A file changed by hand with an escape byte that stands for nothing keeps it.
    EXPECT_EQ(ParseCollectionFile("u" + Sep + "a\x1Bq\x1B" + Sep + "x" + Sep + "1\r\n").at(0).name, "a\x1Bq\x1B");
}

TEST_F(CollectionTest, LoadTable)
{
    struct LoadCase
    {
        const char* what;
        std::optional<std::string> file;
        std::vector<Cells> rows;
    };
    const std::string two = Line("http://h/1", "一", "甲", "11") + Line("http://h/2", "二", "乙", "12");
    const std::vector<Cells> twoRows = {{"1", "http://h/1", "一", "甲", "11", "0"},
                                        {"2", "http://h/2", "二", "乙", "12", "0"}};
    const LoadCase cases[] = {
        {"a final CR LF adds no row", two, twoRows},
        {"an empty line is skipped, a last line needs no CR LF",
         Line("http://h/1", "一", "甲", "11") + "\r\n" + "http://h/2" + Sep + "二" + Sep + "乙" + Sep + "12", twoRows},
        {"an empty file clears the list", "", {}},
        {"a short line keeps empty cells", "http://h/s" + Sep + "短\r\n", {{"1", "http://h/s", "短", "", "", "0"}}},
        {"a separator inside a field shifts the fields, the fifth is dropped",
         "http://h/x" + Sep + "a" + Sep + "b" + Sep + "c" + Sep + "13\r\n",
         {{"1", "http://h/x", "a", "b", "c", "0"}}},
        {"no file leaves the list as it was", std::nullopt, {{"7", "http://old", "旧", "u", "99", "1"}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionList.ClearRows();
        AppendSongRow(CollectionList, {"http://old", "7", "旧", "u", "99", 1});
        if (c.file)
            WriteCollection(*c.file);
        else
            fs::remove(CollectionFilePath());
        LoadCollectionFile();
        EXPECT_EQ(RowsOf(CollectionList), c.rows);
    }
}

// A file of more rows than the list takes (a hostile one of one-letter lines, or a huge real
// one) brings the first rows, says so, and is never saved over.
TEST_F(CollectionTest, AFileOfMoreRowsThanTheListTakesIsListedInPartAndLeftAsItIs)
{
    std::string valid;
    for (std::size_t i = 0; i <= MostCollectionRows; ++i)
        valid += Line("http://h/" + std::to_string(i), "n", "u", std::to_string(i));
    std::string letters;
    while (letters.size() < (63u << 20))
        letters += "x\r\n";
    const struct
    {
        const char* what;
        const std::string& file;
    } cases[] = {{"one row too many", valid}, {"63 MiB of one-letter lines", letters}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionList.ClearRows();
        WriteCollection(c.file);
        testing::internal::CaptureStderr();
        const long growth = PeakGrowthMb([] { LoadCollectionFile(); });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LT(growth, UnderAddressSanitizer ? 1500 : 500);
        EXPECT_EQ(CollectionList.RowCount(), static_cast<int>(MostCollectionRows));
        EXPECT_NE(said.find(CollectionFilePath()), std::string::npos) << said;
        EXPECT_TRUE(CollectRow({"http://h/new", "", "new", "u", "777777", 0}));
        SaveCollectionFile();
        EXPECT_TRUE(FileBytes() == c.file) << "the file was changed";
    }
    // A file within the bound is saved as before.
    fs::remove(CollectionFilePath());
    LoadCollectionFile();
    CollectionList.ClearRows();
    EXPECT_TRUE(CollectRow({"http://h/new", "", "new", "u", "777777", 0}));
    SaveCollectionFile();
    EXPECT_EQ(FileBytes(), Line("http://h/new", "new", "u", "777777"));
}

// A link in the collection's place, even to a private file of the listener's own, is neither
// read nor saved over: the list shows none of its songs, and it and the file it names stay.
TEST_F(CollectionTest, ALinkInTheFilesPlaceIsNeitherReadNorReplaced)
{
    const fs::path place = CollectionFilePath();
    const fs::path real = place.parent_path() / "Collection-elsewhere";
    const std::string song = Line("http://h/1", "一", "甲", "11");
    std::ofstream(real, std::ios::binary) << song;
    fs::permissions(real, fs::perms(0600));
    fs::create_symlink(real.filename(), place);
    testing::internal::CaptureStderr();
    LoadCollectionFile();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CollectionList.RowCount(), 0) << "the link was read through";
    EXPECT_TRUE(CollectRow({"http://h/new", "", "new", "u", "777777", 0}));
    EXPECT_FALSE(SaveCollectionFile());
    EXPECT_TRUE(fs::is_symlink(place));
    EXPECT_EQ(fs::read_symlink(place), real.filename());
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), song);
}

TEST_F(CollectionTest, CollectsFromTheThreePlacesOnceEach)
{
    // The channel page puts the player bar's texts back once it is laid out; let it finish first.
    ASSERT_TRUE(WaitUntil([] { return TitleLabel.Tips() == "「lumo流萤」"; }, 8000));
    // The song list keeps the uploader's id in the row integer; the likes list shows a search result.
    AppendSongRow(SongList, {"http://h/s.mp3", "1", "歌", "阿诚", "230010", 5003});
    SongList.SelectedRow(1);
    AppendSongRow(LikesList, {"http://h/l.mp3", "1", "搜到的歌", "搜索", "230011", 0});
    LikesList.SelectedRow(1);
    LikesListShowsSearch = 1;
    CurrentSourceUrl.Set("http://h/c.mp3");
    CurrentSoundId.Set("230012");
    TitleLabel.Text("正在播放");
    StatusLabel.Text("小萤");

    const auto collectFromAll = [] {
        EXPECT_EQ(ChooseMenuItem(SongListMenu, ShowSongListMenu, 1), 1);
        EXPECT_EQ(ChooseMenuItem(LikesMenu, ShowLikesMenu, 1), 1);
        ClickCollect();
    };
    collectFromAll();
    const std::vector<Cells> rows = {{"1", "http://h/s.mp3", "歌", "阿诚", "230010", "0"},
                                     {"2", "http://h/l.mp3", "搜到的歌", "搜索", "230011", "0"},
                                     {"3", "http://h/c.mp3", "正在播放", "小萤", "230012", "0"}};
    EXPECT_EQ(RowsOf(CollectionList), rows);
    const std::string file = Line("http://h/s.mp3", "歌", "阿诚", "230010") +
                             Line("http://h/l.mp3", "搜到的歌", "搜索", "230011") +
                             Line("http://h/c.mp3", "正在播放", "小萤", "230012");
    EXPECT_TRUE(WaitUntil([&] { return FileBytes() == file; }));

    // The same songs again: nothing is added and nothing written.
    PumpFor(100);
    fs::remove(CollectionFilePath());
    collectFromAll();
    PumpFor(200);
    EXPECT_EQ(RowsOf(CollectionList), rows);
    EXPECT_FALSE(fs::exists(CollectionFilePath()));
}

TEST_F(CollectionTest, DeleteSavesAndRenumbersWithoutMarks)
{
    WriteCollection(Line("http://h/1", "一", "甲", "11") + Line("http://h/2", "二", "乙", "12") +
                    Line("http://h/3", "三", "丙", "13"));
    LoadCollectionFile();
    CollectionList.SetRowData(3, 1);
    CollectionList.SelectedRow(1);
    EXPECT_EQ(ChooseMenuItem(CollectionMenu, ShowCollectionMenu, 3), 3);
    const std::vector<Cells> two{{"1", "http://h/2", "二", "乙", "12", "0"},
                                 {"2", "http://h/3", "三", "丙", "13", "0"}};
    EXPECT_TRUE(WaitUntil([&] { return RowsOf(CollectionList) == two; })); // the delete's last step
    EXPECT_EQ(RowsOf(CollectionList), two);
    EXPECT_EQ(FileBytes(), Line("http://h/2", "二", "乙", "12") + Line("http://h/3", "三", "丙", "13"));

    for (int left = 2; left > 0; --left) {
        CollectionList.SelectedRow(1);
        DeleteFromCollection();
    }
    EXPECT_TRUE(WaitUntil([] { return !fs::exists(CollectionFilePath()); }));
    PumpFor(100); // the deletes' last steps
    EXPECT_EQ(CollectionList.RowCount(), 0);
    EXPECT_FALSE(fs::exists(CollectionFilePath()));
}

// A disk that takes no more bytes: the save keeps the old file, and the deleted song must not
// come back from it into the list.
TEST_F(CollectionTest, ADeleteThatCannotBeSavedLeavesTheListAsTheListenerLeftIt)
{
    const std::string three = Line("http://h/1", "一", "甲", "11") + Line("http://h/2", "二", "乙", "12") +
                              Line("http://h/3", "三", "丙", "13");
    WriteCollection(three);
    LoadCollectionFile();
    CollectionList.SelectedRow(1);
    {
        // A full disk, as far as this process writes: every write past 16 bytes fails.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit full = old;
        full.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        DeleteFromCollection();
        // The disk stays full until the delete's last step, the renumbering, is done.
        WaitUntil([] { return ReadSongRow(CollectionList, 1).number == "1"; });
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(RowsOf(CollectionList), (std::vector<Cells>{{"1", "http://h/2", "二", "乙", "12", "0"},
                                                          {"2", "http://h/3", "三", "丙", "13", "0"}}));
    EXPECT_EQ(FileBytes(), three);
    // The next save that works writes the list as it is.
    SaveCollectionFile();
    EXPECT_EQ(FileBytes(), Line("http://h/2", "二", "乙", "12") + Line("http://h/3", "三", "丙", "13"));
}

// A song collected while the disk takes nothing (its save fails) stays a song to save: the file
// read again brings it back beside the file's songs, and the next save that works writes it.
// A save that works marks it saved: a file that no longer holds it then drops it.
TEST_F(CollectionTest, ASongWhoseSaveFailedIsKeptUntilASaveWorks)
{
    const std::string one = Line("http://h/1", "一", "甲", "11");
    const std::string two = one + Line("http://h/2", "二", "乙", "12");
    const std::vector<Cells> bothRows = {{"1", "http://h/1", "一", "甲", "11", "0"},
                                         {"2", "http://h/2", "二", "乙", "12", "0"}};
    const struct
    {
        const char* what;
        ReplaceFileFault fault;
    } cases[] = {{"a full disk", ReplaceFileFault{.failAfterBytes = 3}},
                 {"a refused rename", ReplaceFileFault{.failRename = true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionList.ClearRows();
        WriteCollection(one);
        LoadCollectionFile();
        InjectReplaceFileFault(c.fault);
        ASSERT_TRUE(CollectRow({"http://h/2", "", "二", "乙", "12", 0}));
        EXPECT_FALSE(SaveCollectionFile());
        EXPECT_FALSE(SaveCollectionFile()) << "a second try on the full disk";
        EXPECT_EQ(FileBytes(), one);
        LoadCollectionFile();
        EXPECT_EQ(RowsOf(CollectionList), bothRows) << "the song that was not saved is gone";
        ClearReplaceFileFault();

        EXPECT_TRUE(SaveCollectionFile());
        EXPECT_EQ(FileBytes(), two);
        WriteCollection(one); // the file changed by hand: the saved song is the file's to keep
        LoadCollectionFile();
        EXPECT_EQ(RowsOf(CollectionList), (std::vector<Cells>{bothRows[0]})) << "a saved song came back";
    }
}

// A box opened before the delete's save has a loop of its own: the file is written while the box
// is still open.
TEST_F(CollectionTest, ABoxOpenedDuringADeleteDoesNotHoldTheSaveBack)
{
    WriteCollection(Line("http://h/1", "一", "甲", "11") + Line("http://h/2", "二", "乙", "12"));
    LoadCollectionFile();
    CollectionList.SelectedRow(1);
    const std::string left = Line("http://h/2", "二", "乙", "12");
    EXPECT_TRUE(HappensWhileABoxIsOpen(
        DeleteFromCollection, [&] { return FileBytes() == left && ReadSongRow(CollectionList, 1).number == "1"; }, 5))
        << "the save waited for the box to close";
}

TEST_F(CollectionTest, RacingSavesKeepEveryRow)
{
    // Workers that each collect a song and save, side by side: whichever save finishes last
    // must hold every row.
    // A long collection keeps each save busy long enough for the others to overlap it.
    constexpr int Already = 1500;
    std::thread([] {
        for (int k = 0; k < Already; ++k)
            AppendNumberedSongRow(CollectionList,
                                  {"http://h/" + std::to_string(k), "", "歌", "u", std::to_string(k), 0});
    }).join();
    constexpr int Adders = 4;
    constexpr int PerAdder = 5;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::thread> adders;
        for (int a = 0; a < Adders; ++a) {
            adders.emplace_back([a, round] {
                for (int k = 0; k < PerAdder; ++k) {
                    const std::string id = std::to_string(round * 10000 + a * 100 + k);
                    if (CollectRow({"http://h/" + id, "", "歌" + id, "u", id, 0}))
                        SaveCollectionFile();
                }
            });
        }
        for (std::thread& adder : adders)
            adder.join();
        ASSERT_EQ(CollectionList.RowCount(), Already + round * Adders * PerAdder);
        ASSERT_EQ(ParseCollectionFile(FileBytes().value_or("")).size(),
                  std::size_t(Already + round * Adders * PerAdder));
    }
}

// Songs collected before the start-up load has read the file join the file's songs, in
// either order of the load and the add's save. No main window: no load has run in this process.
TEST(CollectionStartUp, AddsBeforeTheFirstLoadAreKept)
{
    ToolkitHost host;
    for (ListBox* list : {&CollectionList, &SongList}) {
        list->Create(host.window, 1, 40, 370, 280);
        InsertSongColumns(*list);
    }
    const std::string fileSongs = Line("http://h/1", "一", "甲", "11") + Line("http://h/2", "二", "乙", "12");
    WriteCollection(fileSongs);

    // The add's save comes first: it reads the file before it writes.
    AppendSongRow(SongList, {"http://h/3", "1", "三", "丙", "13", 0});
    SongList.SelectedRow(1);
    AddSongToCollection();
    const std::string three = fileSongs + Line("http://h/3", "三", "丙", "13");
    EXPECT_TRUE(WaitUntil([&] { return FileBytes() == three; }));
    LoadCollectionFile();
    const std::vector<Cells> rows = {{"1", "http://h/1", "一", "甲", "11", "0"},
                                     {"2", "http://h/2", "二", "乙", "12", "0"},
                                     {"3", "http://h/3", "三", "丙", "13", "0"}};
    EXPECT_EQ(RowsOf(CollectionList), rows);

    // The load comes between an add and its save: the unsaved song stays.
    ASSERT_TRUE(CollectRow({"http://h/4", "", "四", "丁", "14", 0}));
    LoadCollectionFile();
    EXPECT_EQ(CollectionList.RowCount(), 4);
    EXPECT_EQ(CollectionList.GetCellText(4, SongColumn::SongId), "14");
    SaveCollectionFile();
    EXPECT_EQ(FileBytes(), three + Line("http://h/4", "四", "丁", "14"));
}

// A writer killed at any moment of its saves leaves the old file or the new one, whole.
TEST(CollectionKill, AWriterKilledMidSaveLeavesTheOldOrTheNewFile)
{
    const std::string oldText = CollectionFileText(CollectionWriterSongs(CollectionWriterRows));
    const std::string newText = CollectionFileText(CollectionWriterSongs(CollectionWriterRows + 1));
    for (int round = 0; round < 24; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(COLLECTION_SAVE_WRITER), {});
        ASSERT_TRUE(writer.waitForStarted(10000));
        ASSERT_TRUE(writer.waitForReadyRead(20000)) << "the writer did not make its first save";
        // Kill at a different moment of the save cycle each round.
        std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        const std::optional<std::string> bytes = FileBytes();
        ASSERT_TRUE(bytes == oldText || bytes == newText)
            << "round " << round << ": " << (bytes ? std::to_string(bytes->size()) + " bytes" : "no file");
    }
    // The first load of a run clears away the temporary files the killed saves left, and only
    // those: the listener's own files of similar names stay.
    const fs::path folder = fs::path(CollectionFilePath()).parent_path();
    for (const char* name : {"Collection.backup", "Collection.old123"})
        std::ofstream(folder / name) << "mine";
    LoadCollectionFile();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Collection", "Collection.backup", "Collection.old123"}));
}

// A collection under the row cap whose names are long (88,900 songs of 640-byte names, 59 MiB):
// a delete or an add keeps the window answering, and takes about one more copy of the file.
// (A delete once froze the window 1.8 s, reloading the file it had just written on the window's
// thread, and took four copies.)
TEST_F(CollectionTest, ChangesToALargeCollectionKeepTheWindowAnsweringAndTakeAboutTheFileOnceMore)
{
    constexpr int Songs = 88900;
    std::string name;
    while (name.size() < 640)
        name += "长名字 long name ";
    name.resize(640);
    std::string file;
    for (int i = 1; i <= Songs; ++i)
        file += Line("http://h/" + std::to_string(i) + ".mp3", name, "u", std::to_string(i));
    WriteCollection(file);
    const std::uintmax_t fileMb = file.size() >> 20;
    file.clear();
    file.shrink_to_fit();
    LoadCollectionFile();
    ASSERT_EQ(CollectionList.RowCount(), Songs);
    CollectionList.SetRowData(Songs, 1);
    ToggleListPage();
    ShowCollectionView();
    PumpFor(300);
    AppendSongRow(SongList, {"http://h/new.mp3", "1", "新歌", "u", "999999", 0});
    SongList.SelectedRow(1);

    const struct
    {
        const char* what;
        std::function<void()> change;
        int rows;             // in the list afterwards; the last is numbered anew
        long long fileGrowth; // bytes
    } cases[] = {
        {"the delete of row 10", [] { EXPECT_EQ(ChooseMenuItem(CollectionMenu, ShowCollectionMenu, 3), 3); }, Songs - 1,
         -static_cast<long long>(Line("http://h/10.mp3", name, "u", "10").size())},
        {"an add from the song list", [] { EXPECT_EQ(ChooseMenuItem(SongListMenu, ShowSongListMenu, 1), 1); }, Songs,
         static_cast<long long>(Line("http://h/new.mp3", "新歌", "u", "999999").size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        const std::uintmax_t before = fs::file_size(CollectionFilePath(), ec);
        CollectionList.SelectedRow(10);
        const EventGapWatch gaps;
        const long growth = PeakGrowthMb([&] {
            c.change();
            // Saved: the file is one line shorter or longer; the list holds its rows, numbered.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    std::error_code sizeError;
                    const std::uintmax_t now = fs::file_size(CollectionFilePath(), sizeError);
                    return !sizeError && now != before && CollectionList.RowCount() == c.rows &&
                           CollectionList.GetCellText(c.rows, SongColumn::Number) == std::to_string(c.rows);
                },
                60000));
            PumpFor(300);
        });
        std::fprintf(stderr, "%s: longest run %lld ms, longest gap %lld ms, growth %ld MB (file %ju MB)\n", c.what,
                     static_cast<long long>(gaps.LongestRunMs()), static_cast<long long>(gaps.LongestGapMs()), growth,
                     fileMb);
        EXPECT_LT(gaps.LongestRunMs(), EventGapWatch::MostRunMs) << "ms of work on the window's thread";
        EXPECT_LT(gaps.LongestGapMs(), EventGapWatch::BoundMs) << "ms without an event";
        EXPECT_LT(growth, static_cast<long>(UnderAddressSanitizer ? 3 * fileMb : fileMb * 3 / 2)) << "MB";
        EXPECT_EQ(static_cast<long long>(fs::file_size(CollectionFilePath(), ec)),
                  static_cast<long long>(before) + c.fileGrowth);
    }
    // The deleted song is gone from the file, the added one is its last line, and the delete
    // cleared the liked mark as a load would.
    const std::vector<SongRow> saved = ParseCollectionFile(FileBytes().value_or(""));
    ASSERT_EQ(saved.size(), std::size_t(Songs));
    EXPECT_EQ(saved[9].songId, "11");
    EXPECT_EQ(saved.back().songId, "999999");
    EXPECT_EQ(CollectionList.GetRowData(Songs - 1), 0);
}
