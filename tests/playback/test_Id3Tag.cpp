#include "playback/Id3Tag.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>

#include <QByteArray>
#include <gtest/gtest.h>

#include "common/Encodings.h"
#include "platform/system/Iconv.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "tests/support/IndependentTagReader.h"
#include "playback/Id3Layout.h"
#include "playback/Id3Text.h"

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

std::string Frame23(std::string_view id, std::string_view body)
{
    const size_t n = body.size();
    return std::string(id) +
           Bytes({int(n >> 24 & 0xFF), int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF), 0, 0}) +
           std::string(body);
}

std::string Frame22(std::string_view id, std::string_view body)
{
    const size_t n = body.size();
    return std::string(id) + Bytes({int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF)}) + std::string(body);
}

// A version 2.4 frame: a synchsafe size and the given format flags.
std::string Frame24(std::string_view id, std::string_view body, int formatFlags = 0)
{
    const size_t n = body.size();
    return std::string(id) +
           Bytes({int(n >> 21 & 0x7F), int(n >> 14 & 0x7F), int(n >> 7 & 0x7F), int(n & 0x7F), 0, formatFlags}) +
           std::string(body);
}

std::string Header(int major, size_t size)
{
    return "ID3" + Bytes({major, 0, 0, int(size >> 21 & 0x7F), int(size >> 14 & 0x7F), int(size >> 7 & 0x7F),
                          int(size & 0x7F)});
}

// A tag of the version holding the frames and padding, its size exactly theirs.
std::string Tag(int major, const std::string& frames, size_t padding = 0)
{
    return Header(major, frames.size() + padding) + frames + std::string(padding, '\0');
}

std::string Text0(std::string_view text)
{
    return std::string(1, '\0') + std::string(text);
}

// Stands for the audio: it begins with an MPEG frame sync and holds zero bytes too.
const std::string Audio = Bytes({0xFF, 0xFB, 0x90, 0x64, 0x00, 0x00, 0x49, 0x44, 0x33}) + std::string(300, 'a');

Id3Tag FullTag()
{
    Id3Tag tag;
    tag.artist = "艺术家";
    tag.title = "晚风";
    tag.album = "专辑 1";
    tag.copyright = "(c) 2026";
    tag.comment = "LUMO 歌曲id:12345";
    tag.track = "3/12";
    tag.encoder = "lame";
    tag.genre = "流行";
    tag.lyrics = "[00:01.00]第一行\n[00:02.00]第二行";
    tag.year = "2026";
    tag.url = "http://music.example/sound/1";
    tag.composer = "作曲";
    tag.picture = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}) + std::string(2000, '\x7F');
    return tag;
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path PutFile(const std::string& utf8Name, const std::string& bytes)
{
    const std::filesystem::path path = std::filesystem::path(std::getenv("LUMO_PROGRAM_DIR")) / utf8Name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(Id3Tag, WrittenTagHasTheExactLayout)
{
    Id3Tag tag;
    tag.title = "Hello";
    const auto file = RewriteId3Tag(Audio, tag);
    ASSERT_TRUE(file);
    const std::string expected = Bytes({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0x42}) +
                                 Bytes({'T', 'I', 'T', '2', 0, 0, 0, 6, 0, 0, 0}) + "Hello" + std::string(50, '\0');
    EXPECT_EQ(file->size(), 76 + Audio.size());
    EXPECT_EQ(file->substr(0, 76), expected);
    EXPECT_EQ(file->substr(76), Audio);

    Id3Tag picture;
    picture.picture = "PIC";
    const auto withPicture = RewriteId3Tag("", picture);
    ASSERT_TRUE(withPicture);
    EXPECT_EQ(withPicture->substr(10),
              Frame23("APIC", std::string("\0image/jpeg\0\x03\0PIC", 17)) + std::string(50, '\0'));
}

// Every field written goes back into the same field; an empty record gives padding only.
TEST(Id3Tag, RecordsSurviveWriteAndRead)
{
    Id3Tag onlyPicture;
    onlyPicture.picture = std::string("\0\0\x01", 3);
    Id3Tag startsLikeALanguage; // no language code can stand in a title or an album
    startsLikeALanguage.title = "english song";
    startsLikeALanguage.album = "chinese";
    Id3Tag zeros; // zero bytes of a text are not part of it
    zeros.comment = std::string("a\0b", 3);
    const std::vector<std::pair<Id3Tag, Id3Tag>> cases = {
        {FullTag(), FullTag()},
        {Id3Tag{}, Id3Tag{}},
        {onlyPicture, onlyPicture},
        {startsLikeALanguage, startsLikeALanguage},
        {zeros,
         [] {
             Id3Tag t;
             t.comment = "ab";
             return t;
         }()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto file = RewriteId3Tag(Audio, cases[i].first);
        ASSERT_TRUE(file);
        Id3Tag read;
        ASSERT_TRUE(ParseId3Tag(*file, read));
        const Id3Tag& want = cases[i].second;
        EXPECT_EQ(read.artist, want.artist);
        EXPECT_EQ(read.title, want.title);
        EXPECT_EQ(read.album, want.album);
        EXPECT_EQ(read.copyright, want.copyright);
        EXPECT_EQ(read.comment, want.comment);
        EXPECT_EQ(read.track, want.track);
        EXPECT_EQ(read.encoder, want.encoder);
        EXPECT_EQ(read.genre, want.genre);
        EXPECT_EQ(read.lyrics, want.lyrics);
        EXPECT_EQ(read.year, want.year);
        EXPECT_EQ(read.url, want.url);
        EXPECT_EQ(read.composer, want.composer);
        EXPECT_EQ(read.picture, want.picture);
        EXPECT_TRUE(file->ends_with(Audio));
    }
}

TEST(Id3Tag, ReadsFramesOfBothVersions)
{
    const std::string png = "\x89PNG-bytes";
    const std::string v23 =
        Tag(3,
            Frame23("TIT2", Text0("old")) + Frame23("TIT2", Text0("Title")) + Frame23("TXXX", Text0("skipped")) +
                Frame23("COMM", Text0("chi") + std::string(1, '\0') + "中文注释") +
                Frame23("APIC", std::string("\0image/png\0\x03\0", 13) + png) +
                Frame23("TALB", std::string("\x01\xFF\xFE\x60\x4F\x7D\x59\0\0", 9)),
            30) +
        Audio;
    Id3Tag tag;
    ASSERT_TRUE(ParseId3Tag(v23, tag));
    EXPECT_EQ(tag.title, "Title"); // the later frame of a kind wins
    EXPECT_EQ(tag.comment, "中文注释");
    EXPECT_EQ(tag.picture, png);
    EXPECT_EQ(tag.album, "你好");

    const std::string v22 = Tag(2,
                                Frame22("TT2", Text0("Hello")) + Frame22("TP1", Text0("Artist")) +
                                    Frame22("PIC", std::string("\0JPG\x03\0", 6) + "jpeg") + Frame22("TIT", "xx"),
                                10);
    Id3Tag old;
    ASSERT_TRUE(ParseId3Tag(v22, old));
    EXPECT_EQ(old.title, "Hello");
    EXPECT_EQ(old.artist, "Artist");
    EXPECT_EQ(old.picture, "jpeg");

    // A frame shorter than its layout is read inside itself: the next frame still counts.
    Id3Tag afterShort;
    ASSERT_TRUE(
        ParseId3Tag(Tag(3, Frame23("APIC", std::string("\0imag", 5)) + Frame23("TIT2", Text0("After"))), afterShort));
    EXPECT_EQ(afterShort.title, "After");
    EXPECT_EQ(afterShort.picture, "");

    Id3Tag untouched;
    untouched.title = "keep";
    EXPECT_FALSE(ParseId3Tag(Audio, untouched));
    EXPECT_FALSE(ParseId3Tag("ID", untouched));
    EXPECT_EQ(untouched.title, "keep");
}

TEST(Id3Tag, FrameTextsInEveryEncoding)
{
    const std::string nihao = "你好";
    const std::string shou = ConvertEncoding(Utf8(u8"寿仿"), Encoding::Utf8, Encoding::Gbk);
    const std::string eAcute = ConvertEncoding(Utf8(u8"é"), Encoding::Utf8, Encoding::Gbk);
    struct Case
    {
        std::string body;
        bool mayHaveLanguage;
        std::string text;
    };
    const std::vector<Case> cases = {
        {Text0("Hello"), false, "Hello"},
        {std::string("\0chi\0", 5) + nihao, true, nihao},
        {Text0("english song"), true, "lish song"}, // comments and lyrics: taken for a language code
        {Text0("english song"), false, "english song"},
        {std::string("\0desc\0text", 10), true, "desctext"},
        {std::string("\x01\xFF\xFE\x60\x4F\x7D\x59\0\0", 9), false, nihao},
        {std::string("\x02\xFE\xFF\x4F\x60\x59\x7D", 7), false, nihao},
        {std::string("\x01\x60\x4F\x7D\x59", 5), false, ""}, // no byte-order mark
        {std::string("\x01"
                     "eng\xFF\xFE\0\0\xFF\xFE\x60\x4F\x7D\x59",
                     14),
         true, nihao},
        {std::string("\x01\xFF\xFE\xFF\x5B\xFF\x4E", 7), false, shou},      // U+5BFF U+4EFF share the mark's byte
        {std::string("\x01\xFF\xFE\x41\0\0\0\x42\0\x43", 10), false, "AB"}, // zero unit skipped, odd byte dropped
        {std::string("\x01\xFF\xFE"
                     "e\0\x01\x03",
                     7),
         false, eAcute},                                              // composed before conversion
        {std::string("\x01\xFF\xFE\x3C\xD8\xB5\xDF", 7), false, "?"}, // one character outside the BMP, not GBK
        {std::string("\x01\xFE\xFF\xD8\x3C\xDF\xB5\x4E\xFF", 9), false,
         "?" + shou.substr(2)}, // the same, big-endian, and 仿
        {"\x03" + Utf8(u8"你好"), false, nihao},
        {"\x03"
         "eng" +
             std::string(1, '\0') + Utf8(u8"你好"),
         true, nihao},
        {"\x03"
         "eng" +
             Utf8(u8"你好"),
         true, nihao},
        {"\x03" + Utf8(u8"前") + std::string(1, '\0') + "after", false, "前"},
        {"\x04text", false, ""},
        {"", false, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DecodeId3FrameText(cases[i].body, cases[i].mayHaveLanguage), cases[i].text);
    }
    EXPECT_EQ(Id3Utf8ToWide(Utf8(u8"A你") + std::string("\0B", 2)), std::string("A\0\x60\x4F\0\0", 6));
}

// The old tag's size fixes where the audio begins; frames the writer does not write are kept
// in their order; every frame the writer knows, empty frames and the old padding are dropped.
TEST(Id3Tag, RewriteReplacesAnExistingTag)
{
    const std::string txxx = Frame23("TXXX", Text0("user"));
    const std::string priv = Frame23("PRIV", std::string(256, 'p'));
    const std::string emptyAlbum = Frame23("TALB", "");
    const std::string oldFrames = Frame23("TIT2", Text0("Old title")) + txxx + Frame23("TALB", Text0("Old album")) +
                                  Frame23("APIC", std::string("\0image/jpeg\0\x03\0old", 17)) + emptyAlbum + priv;
    const std::string oldTag = Tag(3, oldFrames, 20);
    Id3Tag tag;
    tag.title = "Hello";
    const auto file = RewriteId3Tag(oldTag + Audio, tag);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, Tag(3, Frame23("TIT2", Text0("Hello")) + txxx + priv, 50) + Audio);
    EXPECT_EQ(priv.substr(4, 4), Bytes({0, 0, 1, 0}));

    Id3Tag read;
    ASSERT_TRUE(ParseId3Tag(*file, read));
    EXPECT_EQ(read.title, "Hello");
    EXPECT_EQ(read.album, "");
    EXPECT_EQ(read.picture, "");

    // Written again, the tag stays as it is: no padding piles up.
    EXPECT_EQ(RewriteId3Tag(*file, tag), file);

    // A version 2.2 tag's frames have another layout, an unsynchronised version 2.3 tag's
    // other bytes: none of them can stand in the new tag.
    const std::string plainNew = Tag(3, Frame23("TIT2", Text0("Hello")), 50) + Audio;
    const std::string unsynchronised = "ID3" + Bytes({3, 0, 0x80, 0, 0, 0, 15}) + Frame23("TXXX", Text0("user"));
    for (const std::string& old : {Tag(2, Frame22("TXX", Text0("user")), 10), unsynchronised}) {
        SCOPED_TRACE(old);
        EXPECT_EQ(RewriteId3Tag(old + Audio, tag), plainNew);
    }
}

TEST(Id3Tag, SynchsafeTagSizes)
{
    for (const auto& [sizeBytes, size] : std::vector<std::pair<std::string, size_t>>{
             {Bytes({0, 0, 2, 1}), 257}, {Bytes({0, 1, 0, 0}), 16384}, {Bytes({0x80, 0x80, 0x82, 0x81}), 257}}) {
        SCOPED_TRACE(size);
        const std::string frame = Frame23("PRIV", std::string(size - 10, 'x'));
        const std::string old = "ID3" + Bytes({3, 0, 0}) + sizeBytes + frame + Audio;
        const auto file = RewriteId3Tag(old, Id3Tag{});
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, Tag(3, frame, 50) + Audio);
    }
}

// Broken tags: never a read past the bytes, never lost audio. A rewrite that cannot tell where
// the audio begins is refused.
TEST(Id3Tag, BrokenTagsAreReadSafelyAndNeverCutTheAudio)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool rewritable;
        std::string keptFrames;
    };
    const std::string title = Frame23("TIT2", Text0("Title"));
    const std::string txxx = Frame23("TXXX", Text0("user"));
    const std::vector<Case> cases = {
        {"only the magic", "ID3", false, ""},
        {"truncated header", "ID3" + Bytes({3, 0, 0, 0}), false, ""},
        {"tag size past the end", Header(3, 5000) + title + Audio, false, ""},
        {"largest tag size", Header(3, 0x0FFFFFFF) + title, false, ""},
        {"frame body past the end", Header(3, 30) + "TIT2" + Bytes({0x7F, 0xFF, 0xFF, 0xF0, 0, 0}) + Text0("Tit"),
         false, ""},
        {"unknown frame past the tag", Tag(3, "PRIV" + Bytes({0, 0, 0x10, 0, 0, 0}), 20) + Audio, true, ""},
        {"negative frame size", Tag(3, "PRIV" + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}) + txxx) + Audio, true, txxx},
        {"garbage after a frame", Tag(3, txxx + "\x01\x02PRIV" + txxx) + Audio, true, txxx},
        {"padding not in tens", Tag(3, title, 4) + Audio, true, ""},
        // No picture can be read from it, and the record has none: it stays as it was.
        {"short picture", Tag(3, Frame23("APIC", std::string("\0im", 3)), 20) + Audio, true,
         Frame23("APIC", std::string("\0im", 3))},
        {"empty tag", Header(3, 0) + Audio, true, ""},
        {"version 2.2 truncated", Header(2, 40) + "TT2" + Bytes({0xFF, 0xFF}), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Id3Tag read;
        EXPECT_TRUE(ParseId3Tag(c.bytes, read));
        Id3Tag tag;
        tag.title = "New";
        const auto file = RewriteId3Tag(c.bytes, tag);
        ASSERT_EQ(file.has_value(), c.rewritable);
        if (!file)
            continue;
        const std::string newFrames = Frame23("TIT2", Text0("New")) + c.keptFrames;
        EXPECT_EQ(*file, Tag(3, newFrames, 50) + Audio);
    }
    Id3Tag read;
    ASSERT_TRUE(ParseId3Tag(cases[4].bytes, read));
    EXPECT_EQ(read.title, "Tit"); // read up to the end of the file and no further
}

TEST(Id3Tag, FilesOnDisk)
{
    Id3Tag tag;
    tag.title = "Hello";
    EXPECT_FALSE(WriteId3Tag("", tag));
    EXPECT_FALSE(WriteId3Tag(std::string(std::getenv("LUMO_PROGRAM_DIR")) + "/missing.mp3", tag));
    EXPECT_FALSE(ReadId3Tag(std::string(std::getenv("LUMO_PROGRAM_DIR")) + "/missing.mp3", tag));
    EXPECT_FALSE(WriteId3Tag(std::getenv("LUMO_PROGRAM_DIR"), tag)); // a folder

    // A file without a tag gets one in front of its audio; its name is any file-system name,
    // also one that GBK cannot spell.
    const std::filesystem::path plain = PutFile(Utf8(u8"晚风 프로그램.mp3"), Audio);
    std::filesystem::permissions(plain, std::filesystem::perms(0640), std::filesystem::perm_options::replace);
    Id3Tag untouched;
    untouched.album = "keep";
    EXPECT_FALSE(ReadId3Tag(plain, untouched));
    EXPECT_EQ(untouched.album, "keep");
    ASSERT_TRUE(WriteId3Tag(plain, tag));
    EXPECT_EQ(ReadFileBytes(plain), *RewriteId3Tag(Audio, tag));
    EXPECT_EQ(std::filesystem::status(plain).permissions(), std::filesystem::perms(0640));
    Id3Tag read;
    ASSERT_TRUE(ReadId3Tag(plain, read));
    EXPECT_EQ(read.title, "Hello");

    // The download's round: read, change some fields, write back; the rest stays.
    const std::filesystem::path tagged =
        PutFile("tagged.mp3", Tag(3, Frame23("TALB", Text0("Album")) + Frame23("TXXX", Text0("x")), 100) + Audio);
    const std::string taggedText = tagged.string();
    Id3Tag round;
    ASSERT_TRUE(ReadId3Tag(taggedText, round));
    round.title = "晚风";
    round.comment = "LUMO 歌曲id:7";
    ASSERT_TRUE(WriteId3Tag(taggedText, round));
    Id3Tag after;
    ASSERT_TRUE(ReadId3Tag(taggedText, after));
    EXPECT_EQ(after, round);
    EXPECT_TRUE(ReadFileBytes(tagged).ends_with(Audio));

    // A broken tag is left alone, and no temporary file stays behind.
    const std::string broken = Header(3, 9000) + Audio;
    const std::filesystem::path brokenFile = PutFile("broken.mp3", broken);
    EXPECT_FALSE(WriteId3Tag(brokenFile.string(), tag));
    EXPECT_EQ(ReadFileBytes(brokenFile), broken);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(std::getenv("LUMO_PROGRAM_DIR")))
        ++files;
    EXPECT_EQ(files, 3u);
}

// A tag rewrite that runs out of disk or cannot rename says so and leaves the song as it was.
TEST(Id3Tag, AFailedRewriteLeavesTheSongWhole)
{
    const std::string song = Tag(3, Frame23("TIT2", Text0("Old")), 20) + Audio;
    const std::filesystem::path file = PutFile("song.mp3", song);
    Id3Tag tag = FullTag();
    for (const ReplaceFileFault fault :
         {ReplaceFileFault{.failAfterBytes = 200}, ReplaceFileFault{.failRename = true}}) {
        InjectReplaceFileFault(fault);
        EXPECT_FALSE(WriteId3Tag(file.string(), tag));
        ClearReplaceFileFault();
        EXPECT_EQ(ReadFileBytes(file), song);
    }
}

namespace {

std::string FromBase64(const std::string& text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

} // namespace

// What the writer makes must read the same in other players: mutagen shares nothing with us.
TEST(Id3Tag, AnotherReaderReadsEveryWrittenFrame)
{
    const std::string png = "\x89PNG\r\n\x1A\n" + std::string(100, 'p');
    Id3Tag pngTag = FullTag();
    pngTag.picture = png;
    pngTag.title = "Hello";
    const std::string oldTag =
        Tag(3, Frame23("TXXX", std::string("\0key\0value", 10)) + Frame23("TIT2", Text0("x")), 30);
    struct Case
    {
        const char* name;
        Id3Tag tag;
        std::string before; // the file's bytes before the write
        std::string mime;
        bool keepsOldFrame;
    };
    const Case cases[] = {
        {"Chinese texts, JPEG cover, no tag before", FullTag(), Audio, "image/jpeg", false},
        {"PNG cover over an older tag", pngTag, oldTag + Audio, "image/png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = PutFile("other-reader.mp3", c.before);
        ASSERT_TRUE(WriteId3Tag(file.string(), c.tag));
        const nlohmann::json read = ReadTagIndependently(file);
        ASSERT_TRUE(read.is_object());
        EXPECT_EQ(read["version"], nlohmann::json::array({2, 3, 0}));
        EXPECT_EQ(ReadFileBytes(file).substr(read["size"].get<size_t>()), Audio);
        const nlohmann::json& frames = read["frames"];
        auto text = [&](const char* id, const std::string& gbk) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(frames.contains(id));
            EXPECT_EQ(frames[id]["text"], nlohmann::json::array({GbkToUtf8(gbk)}));
        };
        const Id3Tag& t = c.tag;
        text("TIT2", t.title);
        text("TPE1", t.artist);
        text("TALB", t.album);
        text("TCOP", t.copyright);
        text("TRCK", t.track);
        text("TENC", t.encoder);
        text("TCON", t.genre);
        text("TYER", t.year);
        text("TCOM", t.composer);
        // Plain ASCII stays ISO-8859-1; anything else is UTF-16.
        EXPECT_EQ(frames["TENC"]["encoding"], 0);
        EXPECT_EQ(frames["TPE1"]["encoding"], 1);
        EXPECT_EQ(frames["COMM"]["lang"], "chi");
        EXPECT_EQ(frames["COMM"]["desc"], "");
        EXPECT_EQ(frames["COMM"]["text"], nlohmann::json::array({GbkToUtf8(t.comment)}));
        EXPECT_EQ(frames["USLT"]["lang"], "chi");
        EXPECT_EQ(frames["USLT"]["desc"], "");
        EXPECT_EQ(frames["USLT"]["text"], GbkToUtf8(t.lyrics));
        EXPECT_EQ(frames["WXXX"]["desc"], "");
        EXPECT_EQ(frames["WXXX"]["url"], t.url);
        EXPECT_EQ(frames["APIC"]["mime"], c.mime);
        EXPECT_EQ(frames["APIC"]["type"], 3);
        EXPECT_EQ(FromBase64(frames["APIC"]["data"]), t.picture);
        EXPECT_EQ(frames.contains("TXXX"), c.keepsOldFrame);

        // And our own reader gives the record back.
        Id3Tag ours;
        ASSERT_TRUE(ReadId3Tag(file.string(), ours));
        EXPECT_EQ(ours, t);
    }
}

TEST(Id3Tag, AFailedWriteLeavesTheOldFile)
{
    // Bytes beyond a size limit cannot be written, also by root: the new file stays short.
    const std::string before = Tag(3, Frame23("TIT2", Text0("Old")), 10) + std::string(200000, 'a');
    const std::filesystem::path file = PutFile("limited.mp3", before);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Id3Tag tag;
    tag.title = "New";
    const bool written = WriteId3Tag(file.string(), tag);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

// Audio of many copy pieces comes through whole, up to its last odd byte.
TEST(Id3Tag, LongAudioIsCopiedWhole)
{
    std::string audio;
    for (int i = 0; i < 300001; ++i)
        audio.push_back(static_cast<char>(i * 7 % 251));
    const std::filesystem::path file =
        PutFile("long.mp3", Tag(3, Frame23("PRIV", std::string(70000, 'p')), 10) + audio);
    Id3Tag tag;
    tag.title = "Long";
    ASSERT_TRUE(WriteId3Tag(file.string(), tag));
    EXPECT_EQ(ReadFileBytes(file),
              Tag(3, Frame23("TIT2", Text0("Long")) + Frame23("PRIV", std::string(70000, 'p')), 50) + audio);
}

// The frames the writer makes of a record for a file without a tag.
std::string FramesWrittenFor(const Id3Tag& tag)
{
    const std::string file = *RewriteId3Tag("", tag);
    return file.substr(10, file.size() - 60);
}

// The download's round: the tag read, the song's own fields set, the tag written.
Id3Tag DownloadRound(Id3Tag read)
{
    read.title = "晚风";
    read.artist = "小明";
    read.comment = "LUMO 歌曲id:7";
    read.url = "http://music.example/sound/7";
    read.picture = Bytes({0xFF, 0xD8, 0xFF, 0xE0}) + "cover";
    return read;
}

// A field the record holds as it was read keeps its frame byte for byte: GBK cannot hold every
// text of every encoding, so a frame read and written again could change.
TEST(Id3Tag, FramesOfFieldsLeftAsTheyReadStayByteForByte)
{
    const std::string album = Frame23("TALB", Text0("Caf\xE9 del Mar")); // ISO-8859-1
    const std::string year = Frame23("TYER", Text0("1999"));
    const std::string composer = Frame23("TCOM", std::string("\x01\xFF\xFEZ\0o\0\xEB\0", 9)); // Zoë
    const std::string oldTitle = Frame23("TIT2", Text0("Old"));
    const std::string file = Tag(3, oldTitle + album + year + composer, 30) + Audio;
    Id3Tag read;
    ASSERT_TRUE(ParseId3Tag(file, read));
    const Id3Tag round = DownloadRound(read);
    const auto rewritten = RewriteId3Tag(file, round);
    ASSERT_TRUE(rewritten);
    // The changed fields first, written anew; the others where they were.
    Id3Tag changed = round;
    changed.album = changed.year = changed.composer = "";
    EXPECT_EQ(*rewritten, Tag(3, FramesWrittenFor(changed) + album + year + composer, 50) + Audio);
    Id3Tag back;
    ASSERT_TRUE(ParseId3Tag(*rewritten, back));
    EXPECT_EQ(back, round);

    // Another reader sees the texts the old tag had.
    const std::filesystem::path path = PutFile("latin.mp3", file);
    ASSERT_TRUE(WriteId3Tag(path, round));
    const nlohmann::json tag = ReadTagIndependently(path);
    ASSERT_TRUE(tag.is_object());
    EXPECT_EQ(tag["frames"]["TALB"]["text"], nlohmann::json::array({Utf8(u8"Café del Mar")}));
    EXPECT_EQ(tag["frames"]["TCOM"]["text"], nlohmann::json::array({Utf8(u8"Zoë")}));
    EXPECT_EQ(tag["frames"]["TIT2"]["text"], nlohmann::json::array({GbkToUtf8("晚风")}));
}

// A version 2.4 tag's frames go into the version 2.3 tag as the version 2.3 frames that say the
// same; frames version 2.3 lacks, or that cannot be read, are left out.
TEST(Id3Tag, Version24FramesBecomeVersion23Frames)
{
    const std::string u16Fe = "\xFF\xFE";
    const auto utf16 = [&](const std::string& ascii) {
        std::string out = u16Fe;
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    const std::string zero2(2, '\0');
    const std::string longValue(200, 'v'); // a size whose synchsafe form differs from the plain one
    struct Case
    {
        const char* name;
        std::string frames24;
        std::string frames23;
        int headerFlags = 0;
    };
    const std::vector<Case> cases = {
        {"recording time as the year",
         Frame24("TDRC", "\x03"
                         "2015-03-01T10:00"),
         Frame23("TYER", Text0("2015"))},
        {"a time without a year",
         Frame24("TDRC", "\x03"
                         "xx"),
         ""},
        {"UTF-8 user text",
         Frame24("TXXX", "\x03"
                         "key" +
                             std::string(1, '\0') + "value"),
         Frame23("TXXX", "\x01" + utf16("key") + zero2 + utf16("value"))},
        {"ISO-8859-1 text as it is", Frame24("TPE2", Text0("Band")), Frame23("TPE2", Text0("Band"))},
        {"UTF-16 big-endian", Frame24("TPE2", std::string("\x02\0H\0i", 5)), Frame23("TPE2", "\x01" + utf16("Hi"))},
        {"a comment's language stays",
         Frame24("COMM", "\x03"
                         "eng" +
                             std::string(1, '\0') + "text"),
         Frame23("COMM", "\x01"
                         "eng" +
                             utf16("") + zero2 + utf16("text"))},
        {"a picture's bytes stay",
         Frame24("APIC", "\x03"
                         "image/png" +
                             std::string("\0\x03", 2) + "d" + std::string("\0\xFF\0", 3)),
         Frame23("APIC", "\x01"
                         "image/png" +
                             std::string("\0\x03", 2) + utf16("d") + zero2 + std::string("\xFF\0", 2))},
        {"a link stays ISO-8859-1",
         Frame24("WXXX", "\x03"
                         "d" +
                             std::string(1, '\0') + "http://a/b"),
         Frame23("WXXX", "\x01" + utf16("d") + zero2 + "http://a/b")},
        {"a frame without texts", Frame24("PRIV", "owner" + std::string(1, '\0') + "\xFF"),
         Frame23("PRIV", "owner" + std::string(1, '\0') + "\xFF")},
        {"a frame only version 2.4 has", Frame24("TSOP", Text0("Sort")), ""},
        {"unsynchronised, with its length",
         Frame24("TPE2", Bytes({0, 0, 0, 5}) + "\x01\xFF" + std::string(1, '\0') + "\xFEH" + std::string(1, '\0'),
                 0x03),
         Frame23("TPE2", "\x01\xFF\xFEH" + std::string(1, '\0'))},
        {"grouped", Frame24("TPE2", "\x07" + Text0("Band"), 0x40), Frame23("TPE2", Text0("Band"))},
        {"compressed", Frame24("TPE2", Bytes({0, 0, 0, 5}) + "zlib!", 0x09), ""},
        {"a long frame and the next", Frame24("TXXX", Text0(longValue)) + Frame24("TPE2", Text0("Band")),
         Frame23("TXXX", Text0(longValue)) + Frame23("TPE2", Text0("Band"))},
        {"an extended header", Bytes({0, 0, 0, 6, 1, 0}) + Frame24("TPE2", Text0("Band")),
         Frame23("TPE2", Text0("Band")), 0x40},
        {"an unsynchronised tag", Frame24("TPE2", "\x01\xFF" + std::string(1, '\0') + "\xFEH" + std::string(1, '\0')),
         Frame23("TPE2", "\x01\xFF\xFEH" + std::string(1, '\0')), 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = c.frames24.size() + 20;
        const std::string file = "ID3" +
                                 Bytes({4, 0, c.headerFlags, int(size >> 21 & 0x7F), int(size >> 14 & 0x7F),
                                        int(size >> 7 & 0x7F), int(size & 0x7F)}) +
                                 c.frames24 + std::string(20, '\0') + Audio;
        Id3Tag read;
        ASSERT_TRUE(ParseId3Tag(file, read));
        EXPECT_EQ(RewriteId3Tag(file, read), Tag(3, c.frames23, 50) + Audio);
    }
}

// The download's round over a version 2.4 tag keeps the year and the frames it does not write,
// as another reader sees them.
TEST(Id3Tag, AVersion24SourceKeepsItsYearAndUserTexts)
{
    const std::string frames =
        Frame24("TIT2", "\x03"
                        "old") +
        Frame24("TDRC", "\x03"
                        "2015-03-01") +
        Frame24("TXXX", "\x03" + Utf8(u8"来源") + std::string(1, '\0') + Utf8(u8"Café")) +
        Frame24("TALB", "\x03" + Utf8(u8"Café del Mar")) +
        Frame24("APIC", std::string("\0image/png\0\x03\0", 13) + "\x89PNG" + std::string(300, 'p'));
    const std::filesystem::path path = PutFile("v24.mp3", Tag(4, frames, 40) + Audio);
    Id3Tag read;
    ASSERT_TRUE(ReadId3Tag(path, read));
    EXPECT_EQ(read.year, "2015");
    EXPECT_EQ(read.album, ConvertEncoding(Utf8(u8"Café del Mar"), Encoding::Utf8, Encoding::Gbk));
    ASSERT_TRUE(WriteId3Tag(path, DownloadRound(read)));
    const nlohmann::json tag = ReadTagIndependently(path);
    ASSERT_TRUE(tag.is_object());
    EXPECT_EQ(tag["version"], nlohmann::json::array({2, 3, 0}));
    const nlohmann::json& f = tag["frames"];
    EXPECT_EQ(f["TYER"]["text"], nlohmann::json::array({"2015"}));
    EXPECT_EQ(f["TALB"]["text"], nlohmann::json::array({Utf8(u8"Café del Mar")}));
    EXPECT_EQ(f["TXXX"]["text"], nlohmann::json::array({Utf8(u8"Café")}));
    EXPECT_EQ(f["TIT2"]["text"], nlohmann::json::array({GbkToUtf8("晚风")}));
    EXPECT_EQ(f["APIC"]["mime"], "image/jpeg"); // the download's cover replaced the old one
    EXPECT_TRUE(ReadFileBytes(path).ends_with(Audio));
}

namespace {

// Counts the reads the layout makes.
class CountingSource : public Id3BytesSource
{
  public:
    using Id3BytesSource::Id3BytesSource;
    std::optional<std::string> ReadAt(std::uint64_t pos, std::size_t count) const override
    {
        ++reads;
        return Id3BytesSource::ReadAt(pos, count);
    }
    mutable long reads = 0;
};

} // namespace

// A tag of a million tiny frames is read and carried only as far as a real tag goes: the song
// is still tagged, and neither the reads nor the new tag follow the frames.
TEST(Id3Tag, ATagOfCountlessTinyFramesIsBounded)
{
    std::string frames = Frame23("TIT2", Text0("Old"));
    const std::string tiny = Frame23("PRIV", "x");
    frames.reserve(frames.size() + 1000000 * tiny.size());
    for (int i = 0; i < 1000000; ++i)
        frames += tiny;
    const std::string file = Tag(3, frames) + Audio;
    const CountingSource source(file);
    Id3Tag read;
    ASSERT_TRUE(ParseId3Tag(source, read));
    EXPECT_EQ(read.title, "Old");
    EXPECT_LT(source.reads, 50000);

    source.reads = 0;
    Id3Tag tag;
    tag.title = "New";
    std::string rewritten;
    ASSERT_TRUE(StreamRewrittenId3Tag(source, tag, [&](std::string_view piece) {
        rewritten += piece;
        return true;
    }));
    EXPECT_LT(source.reads, 50000);
    EXPECT_LT(rewritten.size(), 100000u);
    EXPECT_TRUE(rewritten.ends_with(Audio));
    Id3Tag back;
    ASSERT_TRUE(ParseId3Tag(rewritten, back));
    EXPECT_EQ(back.title, "New");
}
