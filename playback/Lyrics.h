#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/SharedValue.h"
#include "common/Threads.h"
#include "playback/LrcText.h"

// Desktop lyrics of the playing song: the lookup (local cache, else the lyrics service),
// and keeping the drawn line in step with playback.

// 1 when the lyric state holds the current song's lyrics (written 1 by FetchLyrics only).
extern std::atomic<int> LyricsLoaded;

// 1 once this song's lookup has been started.
extern std::atomic<int> LyricsRequested;

// The worker running FetchLyrics.
extern SharedValue<ThreadHandle> LyricsThread;

// The song-start steps of the lyrics: both flags 0, the running lookup stopped, the last
// drawn second forgotten, the title taken for the lookup (search keyword, cache name and
// title line) and the line cleared. Any thread.
void BeginLyricsForSong(const std::string& title);

// Worker body: the cache or the service lookup of the title taken at the song's start,
// then the title line, and LyricsLoaded = 1. Does nothing more once stopped.
void FetchLyrics();

// Worker body of each player tick: draws the line that starts at the current second.
void UpdateLyricLine();

// Worker body after a seek: draws the line in force at the new position.
void ResyncLyricLine();

// Real LRC files are a few KB: a long song of 150 lines with their tags is under 10 KB.
// A text over this, no lyric any song has, is shown but not cached, so that the service
// cannot fill the disk with a file of megabytes for every title.
inline constexpr std::size_t MostCachedLyricBytes = 256 * 1024;

// Writes the cache file of the song (GBK name) with the lyric text, atomically; nothing for
// a text over MostCachedLyricBytes.
void SaveLyricsFile(const std::string& songName, const std::string& lyricText);

// The song name of a title: the title less \ / : * ? " < > |.
std::string LyricsSongName(const std::string& title);

// The cache file's path (UTF-8) of a song name: the song name and ".lrc"; a name that has
// control characters or is too long for a file name loses them or is cut to 255 bytes with
// a digest of the whole name; "" for an empty song name, which has no cache.
std::string LyricsCachePath(const std::string& songName);

// A copy of the current lyric lines (for inspection).
std::vector<LyricLine> CurrentLyricLines();

// Draws a text as the lyric line and centres the window: nothing once the lyrics are off
// or the song has changed since `song` (a value of LyricsSongSerial).
void ShowLyricLine(const std::string& text, unsigned long long song);

// Counts song starts; a line worker captures it to drop a draw that arrives too late.
unsigned long long LyricsSongSerial();

// Parses the lyric text of the song `song` (a value of LyricsSongSerial), one parse at a time;
// nothing once the song has changed or the calling worker has been stopped.
std::optional<std::vector<LyricLine>> ParseSongLyrics(std::string_view text, unsigned long long song);
