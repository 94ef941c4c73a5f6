// Every file the program writes, written over and over by a process that is killed at random
// moments: whatever moment the kill lands on, the file is one of the versions written, whole.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/system/DesktopEntry.h"
#include "playback/Id3Layout.h"
#include "playback/Id3Tag.h"
#include "playback/Lyrics.h"
#include "playback/SongDownload.h"
#include "shell/Settings.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

namespace fs = std::filesystem;

namespace {

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Large enough that a write takes a while, so that kills land inside writes, not only between.
std::string Version(char fill, std::size_t size = 1 << 20)
{
    return std::string(size, fill);
}

fs::path ProgramDir()
{
    return std::getenv("LUMO_PROGRAM_DIR");
}

// Forks a writer that calls write(false), write(true), ... and kills it after a random time, 60
// times. After each kill the file must read as one of the allowed versions.
void KillWritersAtRandom(const fs::path& file, const std::function<void(bool)>& write,
                         const std::function<bool(const std::string&)>& allowed)
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> microseconds(0, 40000);
    for (int round = 0; round < 60; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < 100000; ++i)
                write(i % 2 == 1);
            std::_Exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before the kill";
        const std::string now = FileBytes(file);
        ASSERT_TRUE(allowed(now)) << "round " << round << ": " << now.size() << " bytes, not a version written";
    }
}

// For writers that replace a file: the two versions they alternate between, as they write them.
void ExpectOneOfTwoVersions(const fs::path& file, const std::function<void(bool)>& write)
{
    write(false);
    const std::string first = FileBytes(file);
    write(true);
    const std::string second = FileBytes(file);
    ASSERT_NE(first, second);
    KillWritersAtRandom(file, write, [&](const std::string& now) { return now == first || now == second; });
}

} // namespace

TEST(CrashSafeWrites, SettingsFile)
{
    const std::string a = Version('a');
    const std::string b = Version('b');
    ASSERT_TRUE(WriteSetting("音量", "50"));
    ExpectOneOfTwoVersions(SettingsFilePath(), [&](bool second) { WriteSetting("userdata", second ? b : a); });
}

TEST(CrashSafeWrites, LyricsCache)
{
    // The largest text the cache keeps.
    const std::string a = Version('a', MostCachedLyricBytes);
    const std::string b = Version('b', MostCachedLyricBytes);
    ExpectOneOfTwoVersions(LyricsCachePath("晚风"), [&](bool second) { SaveLyricsFile("晚风", second ? b : a); });
}

// Each rewrite keeps the old tag's padding, so the versions grow: a whole one is a tag of the
// size its header gives, one of the two records, and the audio after it unchanged.
TEST(CrashSafeWrites, TagRewrite)
{
    const fs::path song = ProgramDir() / "song.mp3";
    const std::string audio = ReadMediaFile(FakeMediaFile::Tone10s) + Version('m');
    std::ofstream(song, std::ios::binary) << audio;
    Id3Tag first;
    first.title = "first";
    first.picture = Version('p');
    Id3Tag second = first;
    second.title = "second";
    const auto write = [&](bool two) { WriteId3Tag(song.string(), two ? second : first); };
    write(false);
    KillWritersAtRandom(song, write, [&](const std::string& now) {
        Id3Tag read;
        if (!ParseId3Tag(now, read) || (read != first && read != second) || !now.ends_with(audio))
            return false;
        size_t size = 0;
        for (size_t i = 6; i < 10; ++i)
            size = size << 7 | static_cast<unsigned char>(now[i]);
        return now.size() == 10 + size + audio.size();
    });
}

TEST(CrashSafeWrites, DesktopEntry)
{
    const fs::path entry = ProgramDir() / "lumo.desktop";
    const std::string a = *DesktopEntryText("lumo", Version('a'), "/opt/lumo/lumo", "lumo");
    const std::string b = *DesktopEntryText("lumo", Version('b'), "/opt/lumo/lumo", "lumo");
    ExpectOneOfTwoVersions(entry, [&](bool second) { WriteDesktopEntry(entry.string(), second ? b : a); });
}

// A download is a new file: killed at any moment it is absent or the whole song.
TEST(CrashSafeWrites, Download)
{
    // Before the fake: the route reads it until the fake's stop has joined the last connection,
    // which a writer killed in the middle of its download leaves open.
    const std::string song = ReadMediaFile(FakeMediaFile::Tone10s) + Version('m');
    FakeService fake;
    fake.Route("GET", "/dl/song.mp3",
               [&](const FakeRequest& request, FakeReply& reply) { ServeBytes(request, reply, song, "audio/mpeg"); });
    ASSERT_NE(fake.Start(), 0);
    const std::string url = fake.BaseUrl() + "/dl/song.mp3";
    const fs::path target = MusicFolder() / "song.mp3";
    fs::create_directories(MusicFolder());
    const auto download = [&](bool) {
        fs::remove(target);
        Downloader.Start(url, target);
        for (int i = 0; i < 2000 && Downloader.GetStatus().state < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    download(false);
    ASSERT_EQ(FileBytes(target), song);
    KillWritersAtRandom(target, download, [&](const std::string& now) { return now.empty() || now == song; });
}
