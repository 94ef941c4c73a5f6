#include "playback/Lyrics.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include "common/Encodings.h"
#include "common/Files.h"
#include "common/Hash.h"
#include "common/HttpRequest.h"
#include "common/JsonReader.h"
#include "common/TextUtils.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "playback/AudioEngine.h"
#include "playback/LyricPictures.h"
#include "playback/LyricRenderer.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/AppGlobals.h"
#include "shell/Deployment.h"

std::atomic<int> LyricsLoaded{0};
std::atomic<int> LyricsRequested{0};
SharedValue<ThreadHandle> LyricsThread;

namespace {

std::string LyricsServiceReply(const std::string& url)
{
    return HttpRequest(url, 0, "", nullptr, nullptr, nullptr, nullptr, false, nullptr, "", TextReplyCap);
}

constexpr std::uint32_t LyricTopColor = 0x00FEE3;
constexpr std::uint32_t LyricBottomColor = 0x00B133;

// The lyric state: the lines, the second drawn last and the song they belong to. One
// lock, held while the lines are replaced and while a line worker picks its line.
struct LyricState
{
    std::vector<LyricLine> lines;
    std::optional<int> lastDrawnSecond;
    std::string title;
    unsigned long long song = 0;      // the current song
    unsigned long long linesSong = 0; // the song the lines belong to
};

std::mutex StateLock;
LyricState State;

std::atomic<unsigned long long> SongSerial{0};

int PlaybackSecond()
{
    const AudioHandle stream = StreamHandle.load();
    return Audio.PositionMinutes(stream) * 60 + Audio.PositionSeconds(stream);
}

std::string WithoutCommasAndSpaces(const std::string& text)
{
    return ReplaceFivePairs(text, -1, 1, true, ",", "", " ", "");
}

// The first candidate whose song name (less commas and spaces) occurs in the song name.
std::optional<int> ChooseCandidate(const JsonReader& reply, const std::string& songName)
{
    const std::string stripped = WithoutCommasAndSpaces(songName);
    const int n = reply.Count("candidates");
    for (int i = 0; i < n; ++i) {
        const std::string song = WithoutCommasAndSpaces(reply.GetText("candidates[" + std::to_string(i) + "].song"));
        if (CountOccurrences(stripped, song) > 0)
            return i;
    }
    return std::nullopt;
}

std::string LyricsServiceUrl(const std::string& pathAndQuery)
{
    return DeploymentUrl(LyricsHost(), pathAndQuery);
}

// The lyric text from the service, nothing when nothing usable came (or the worker was stopped).
// An empty text is a text: it is cached and shows the title line alone.
std::optional<std::string> LookUpLyrics(const std::string& title, const std::string& songName)
{
    const AudioHandle stream = StreamHandle.load();
    const long long duration =
        static_cast<long long>(Audio.LengthMinutes(stream) * 60 + Audio.LengthSeconds(stream)) * 1000;
    const std::string searchUrl =
        LyricsServiceUrl("/search?ver=1&man=yes&client=pc&keyword=" + UrlEncode(title, false, true) +
                         "&duration=" + std::to_string(duration) + "&hash=");
    if (searchUrl.empty())
        return std::nullopt;
    JsonReader reply;
    InitJsonReader(reply);
    const std::string found = LyricsServiceReply(searchUrl);
    if (WorkerStopped() || !reply.Parse(Utf8ToGbkText(found)) || reply.GetText("status") != "200")
        return std::nullopt;
    const std::optional<int> chosen = ChooseCandidate(reply, songName);
    if (!chosen)
        return std::nullopt;
    const std::string element = "candidates[" + std::to_string(*chosen) + "].";
    // Encoded so that an id cannot add query parameters of its own; plain ids pass unchanged.
    const std::string downloadUrl = LyricsServiceUrl(
        "/download?ver=1&client=pc&id=" + UrlEncode(reply.GetText(element + "id"), true, true) +
        "&accesskey=" + UrlEncode(reply.GetText(element + "accesskey"), true, true) + "&fmt=lrc&charset=utf8");
    const std::string downloaded = LyricsServiceReply(downloadUrl);
    if (WorkerStopped() || !reply.Parse(Utf8ToGbkText(downloaded)) || reply.GetText("status") != "200")
        return std::nullopt;
    std::string lyricText = Utf8ToGbkText(Base64Decode(reply.GetText("content")));
    if (CountOccurrences(lyricText, "?") >= 15)
        return std::nullopt;
    return lyricText;
}

bool SongIsCurrent(unsigned long long song)
{
    return SongSerial.load() == song;
}

// The UTF-8 file name of a song name: no control characters, at most 255 bytes with the
// extension, never cut inside a character.
std::string CacheFileName(const std::string& songName)
{
    constexpr std::size_t MostCacheNameBytes = 255 - 4;
    std::string name = Utf8FileName(songName);
    if (name.size() <= MostCacheNameBytes && name == GbkToUtf8(songName))
        return name + ".lrc";
    // Cut to the longest name, or less its control characters, the name could be another
    // song's too (two titles whose first 83 characters agree, "A\x01" and "A"), which would
    // then show this one's lyrics: a digest of the whole name keeps each song's file its own.
    const std::string digest = "~" + Md5HexText(songName).substr(0, 16);
    CutUtf8(name, MostCacheNameBytes - digest.size());
    return name + digest + ".lrc";
}

std::filesystem::path CacheFolder()
{
    return std::filesystem::path(ProgramFolder()) / "lrc";
}

// One parse at a time: a song change stops the parse under way, which the next one waits out.
std::mutex ParseLock;

// No lyric comes from a reply larger than the request's body limit; a file that cannot be read
// (a folder in its place) counts as missing.
constexpr std::uintmax_t MaxCacheFileBytes = 32 * 1024 * 1024;

std::optional<std::string> ReadCacheFile(const std::string& path)
{
    std::optional<std::string> bytes = ReadFileBytes(path, MaxCacheFileBytes);
    if (!bytes)
        return std::nullopt;
    return std::string(BytesToText(*bytes));
}

// The line is drawn into a picture as wide as its text: a title or line of any length from
// outside is cut to what a screen can show (200 bytes are 3000 pixels at size 30).
LyricLineLook LineLook(const std::string& text)
{
    constexpr std::size_t MostLineBytes = 200;
    return {LeftWholeCharacters(text, MostLineBytes), LyricsFontSize.load(), "黑体", LyricTopColor, LyricBottomColor};
}

// Picks a line of the current song under the state lock and draws it; the line after it is
// rendered meanwhile, so that its picture is ready when its second comes.
template <class Choose> void ShowChosenLine(Choose choose)
{
    const int second = PlaybackSecond();
    std::string text;
    std::optional<std::string> next;
    unsigned long long song = 0;
    {
        std::lock_guard lock(StateLock);
        if (State.linesSong != State.song)
            return;
        const std::optional<std::size_t> k = choose(State, second);
        if (!k)
            return;
        text = State.lines[*k].text;
        if (*k + 1 < State.lines.size())
            next = State.lines[*k + 1].text;
        song = State.song;
    }
    ShowLyricLine(text, song);
    if (next)
        RenderLyricLineAhead(LineLook(*next));
}

} // namespace

std::string LyricsSongName(const std::string& title)
{
    const std::string once = ReplaceFivePairs(title, -1, 1, true, "\\", "", "/", "", ":", "", "*", "", "?", "");
    return ReplaceFivePairs(once, -1, 1, true, "\"", "", "<", "", ">", "", "|", "");
}

std::string LyricsCachePath(const std::string& songName)
{
    if (songName.empty())
        return {};
    return (CacheFolder() / CacheFileName(songName)).string();
}

void SaveLyricsFile(const std::string& songName, const std::string& lyricText)
{
    const std::string path = LyricsCachePath(songName);
    if (path.empty())
        return;
    if (lyricText.size() > MostCachedLyricBytes)
        return;
    std::error_code error;
    std::filesystem::create_directories(CacheFolder(), error);
    // A reader never sees half a file, and a name of the longest length still gets written.
    // A failed write leaves the old file, and a later song with this title asks the service again.
    ReplaceFileAtomically(path, lyricText, 0644);
}

unsigned long long LyricsSongSerial()
{
    return SongSerial.load();
}

std::optional<std::vector<LyricLine>> ParseSongLyrics(std::string_view text, unsigned long long song)
{
    std::lock_guard lock(ParseLock);
    return ParseLrcText(text, [song] { return WorkerStopped() || !SongIsCurrent(song); });
}

void ShowLyricLine(const std::string& text, unsigned long long song)
{
    const LyricLineLook look = LineLook(text);
    DrawLyricLineWhen([song] { return LyricsOn.load() == 1 && SongIsCurrent(song); }, true, LyricsHwnd.load(),
                      LyricLineWidth(look.text.size(), look.size), look.text, look.size, look.fontName, look.topColor,
                      look.bottomColor);
}

void BeginLyricsForSong(const std::string& title)
{
    LyricsLoaded = 0;
    LyricsRequested = 0;
    KillThreadZero(LyricsThread.Get());
    {
        std::lock_guard lock(StateLock);
        State.lastDrawnSecond.reset();
        State.title = title;
        State.song = ++SongSerial;
    }
    DrawLyricLine(LyricsHwnd.load(), 50, "", 50, "黑体", LyricTopColor, LyricBottomColor);
}

void FetchLyrics()
{
    std::string title;
    unsigned long long song = 0;
    {
        std::lock_guard lock(StateLock);
        title = State.title;
        song = State.song;
    }
    const std::string songName = LyricsSongName(title);
    const std::string cachePath = LyricsCachePath(songName);

    std::optional<std::string> lyricText;
    bool fromService = false;
    if (!cachePath.empty())
        lyricText = ReadCacheFile(cachePath);
    if (!lyricText) {
        lyricText = LookUpLyrics(title, songName);
        if (!lyricText || WorkerStopped())
            return;
        fromService = true;
    }
    std::optional<std::vector<LyricLine>> lines = ParseSongLyrics(*lyricText, song);
    if (!lines)
        return;
    WorkerStep([&] {
        if (!SongIsCurrent(song))
            return;
        if (fromService)
            SaveLyricsFile(songName, *lyricText);
        std::optional<std::string> first;
        {
            std::lock_guard lock(StateLock);
            State.lines = std::move(*lines);
            State.linesSong = song;
            if (!State.lines.empty())
                first = State.lines.front().text;
        }
        ShowLyricLine(title, song);
        if (first)
            RenderLyricLineAhead(LineLook(*first));
        LyricsLoaded = 1;
    });
}

void UpdateLyricLine()
{
    ShowChosenLine([](LyricState& state, int second) {
        const std::optional<std::size_t> k = LineStartingAt(state.lines, second, state.lastDrawnSecond);
        if (k)
            state.lastDrawnSecond = second;
        return k;
    });
}

void ResyncLyricLine()
{
    ShowChosenLine([](LyricState& state, int second) { return LineInForceAt(state.lines, second); });
}

std::vector<LyricLine> CurrentLyricLines()
{
    std::lock_guard lock(StateLock);
    return State.lines;
}
