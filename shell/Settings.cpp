#include "shell/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <sys/stat.h>
#include <time.h>

#include "common/TextUtils.h"
#include "platform/system/DataHome.h"
#include "platform/system/KnownFile.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "shell/IniText.h"

namespace {

constexpr std::string_view Section = "配置文件";

// Workers and the UI thread read and write the file; one lock keeps each read-modify-write whole.
std::mutex& SettingsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::filesystem::path SettingsFolder()
{
    const std::filesystem::path config = ConfigHomeFolder();
    return config.empty() ? config : config / "lumo";
}

// Far above what the program ever writes (a few dozen keys of at most 10 KB); a larger file
// is not ours to read on every setting (a 54 MB one held the window back 14 s).
constexpr std::uintmax_t MaxSettingsBytes = 4 * 1024 * 1024;

// The settings file as it stands: where its bytes live (a link at its place followed, so one
// kept in a dotfiles folder stays a link) and what reading them gave.
struct SettingsFile
{
    std::filesystem::path target;
    KnownFileBytes read;
};

// Values written this run that the file could not take: it cannot be read whole, or the
// listener made it read-only. They hold for this run, and the file stays as it was. Guarded
// by the settings lock.
std::map<std::string, std::string, std::less<>>& UnsavedValues()
{
    static auto* values = new std::map<std::string, std::string, std::less<>>;
    return *values;
}

void SayOnce(std::once_flag& said, const std::string& line)
{
    std::call_once(said, [&] { std::fprintf(stderr, "lumo: %s\n", line.c_str()); });
}

// Says why a file that is there cannot be read; once a run, since every setting reads it.
void SayWhyUnread(const SettingsFile& file)
{
    static std::once_flag saidLarge, saidUnread;
    const std::string kept = "; it is kept as it is, and this run's changes are not saved";
    if (file.read.outcome == KnownFileOutcome::TooLarge)
        SayOnce(saidLarge, "the settings file " + file.target.string() + " is larger than " +
                               std::to_string(MaxSettingsBytes) + " bytes; its settings are not read" + kept);
    else if (file.read.outcome == KnownFileOutcome::Refused || file.read.outcome == KnownFileOutcome::Failed)
        SayOnce(saidUnread, "the settings file " + file.target.string() + " cannot be read" +
                                (file.read.outcome == KnownFileOutcome::Refused ? " (it is no regular file)" : "") +
                                kept);
}

// The file as this run last read it, and how it stood then (guarded by the settings lock). A
// start reads some twenty settings: a look that finds the file standing as it did takes these
// bytes rather than reading it again. Whoever changes the file (the listener's editor, another
// copy) changes its inode, its length or its change time, and the next look reads it anew.
struct LastLook
{
    bool known = false;
    std::filesystem::path target;
    KnownFileBytes read;
    timespec readAt{}; // the wall clock when it was read
};

LastLook& TheLastLook()
{
    static auto* last = new LastLook;
    return *last;
}

// File times move in ticks of the kernel's coarse clock (a few milliseconds): a change in the
// tick the file was read in leaves its times as they were. A read that close to the file's
// last change is not taken again (as git's index treats "racy" files).
constexpr long long TimeTickNs = 20'000'000;

long long Ns(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
           a.st_uid == b.st_uid && Ns(a.st_mtim) == Ns(b.st_mtim) && Ns(a.st_ctim) == Ns(b.st_ctim);
}

// Whether the file at target stands as last looked at: the same file unchanged since well
// before it was read, or still none. Only a file read whole or a missing one is taken again.
bool StandsAsLastLooked(const std::filesystem::path& target)
{
    const LastLook& last = TheLastLook();
    if (!last.known || last.target != target)
        return false;
    struct stat now
    {
    };
    const bool there = ::lstat(target.c_str(), &now) == 0;
    if (last.read.outcome == KnownFileOutcome::Missing)
        return !there && errno == ENOENT;
    const long long changed = std::max(Ns(last.read.info.st_mtim), Ns(last.read.info.st_ctim));
    return last.read.outcome == KnownFileOutcome::Read && there && SameFile(now, last.read.info) &&
           changed < Ns(last.readAt) - TimeTickNs;
}

void RememberLook(const SettingsFile& file, const timespec& readAt)
{
    LastLook& last = TheLastLook();
    last.known = !file.target.empty();
    last.target = file.target;
    last.read = file.read;
    last.readAt = readAt;
}

SettingsFile LookAtFile()
{
    SettingsFile file;
    const std::string path = SettingsFilePath();
    file.target = path.empty() ? std::filesystem::path() : FollowLinks(path);
    if (path.empty()) {
        file.read.outcome = KnownFileOutcome::Missing;
    } else if (file.target.empty()) {
        file.read.outcome = KnownFileOutcome::Refused; // a loop of links
        file.target = path;
    } else if (StandsAsLastLooked(file.target)) {
        file.read = TheLastLook().read;
    } else {
        timespec readAt{};
        clock_gettime(CLOCK_REALTIME, &readAt);
        file.read = ReadKnownFile(file.target, MaxSettingsBytes);
        RememberLook(file, readAt);
    }
    SayWhyUnread(file);
    return file;
}

// Whether this run may replace the file: it was read whole (or is missing) and the listener
// has left it, and the folder the new one goes into, writable. A file someone cannot read
// whole is never replaced by one holding only this run's values.
bool MayReplace(const SettingsFile& file)
{
    struct stat folder
    {
    };
    const bool folderWritable = !file.target.empty() && ::stat(file.target.parent_path().c_str(), &folder) == 0 &&
                                S_ISDIR(folder.st_mode) && UserMayWrite(folder);
    if (file.read.outcome == KnownFileOutcome::Missing)
        return folderWritable;
    const bool writable = file.read.outcome == KnownFileOutcome::Read && UserMayWrite(file.read.info) && folderWritable;
    if (!writable && file.read.outcome == KnownFileOutcome::Read) {
        static std::once_flag said;
        SayOnce(said, "the settings file " + file.target.string() + " is read-only; this run's changes are not saved");
    }
    return writable;
}

std::optional<std::string> StoredValue(const SettingsFile& file, std::string_view key)
{
    const auto unsaved = UnsavedValues().find(key);
    if (unsaved != UnsavedValues().end())
        return unsaved->second;
    return IniValue(file.read.bytes, Section, key);
}

bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The write, under the settings lock, of the file as looked at.
bool WriteLooked(const SettingsFile& file, std::string_view key, std::string_view value)
{
    auto& unsaved = UnsavedValues();
    if (!MayReplace(file)) {
        unsaved.insert_or_assign(std::string(key), std::string(value));
        return false;
    }
    // Values held while the file could not take them go in with this one.
    std::string text = file.read.bytes;
    for (const auto& [heldKey, heldValue] : unsaved)
        text = IniWithValue(text, Section, heldKey, heldValue);
    text = IniWithValue(text, Section, key, value);
    // Never a file that could not be read back.
    if (text.size() > MaxSettingsBytes)
        return false;
    const unsigned mode = file.read.outcome == KnownFileOutcome::Read ? file.read.info.st_mode & 07777 : 0600;
    // Readers see the old file or the new one, never half of either. The next look reads the
    // new one.
    TheLastLook().known = false;
    if (!ReplaceFileAtomically(file.target, text, mode))
        return false;
    unsaved.clear();
    return true;
}

bool IsWritableEntry(std::string_view key, std::string_view value)
{
    return !key.empty() && key.front() != '[' && key.find('=') == std::string_view::npos && !HasLineBreakOrNul(key) &&
           !HasLineBreakOrNul(value);
}

} // namespace

std::string SettingsFilePath()
{
    const std::filesystem::path folder = SettingsFolder();
    return folder.empty() ? std::string() : (folder / "lumo.ini").string();
}

std::string ReadSetting(std::string_view key, std::string_view def)
{
    return ReadSettingUpTo(key, def, MaxSettingValueBytes);
}

std::string ReadSettingUpTo(std::string_view key, std::string_view def, std::size_t maxBytes)
{
    std::optional<std::string> stored;
    {
        std::lock_guard guard(SettingsLock());
        stored = StoredValue(LookAtFile(), key);
    }
    std::string value = stored.value_or(std::string(def));
    if (value.size() > maxBytes)
        value.resize(maxBytes);
    return value;
}

int ReadSettingInt(std::string_view key, std::string_view def)
{
    return SettingTextToInt(ReadSetting(key, def));
}

bool WriteSetting(std::string_view key, std::string_view value)
{
    if (!IsWritableEntry(key, value))
        return false;
    std::lock_guard guard(SettingsLock());
    EnsureSettingsFolder();
    return WriteLooked(LookAtFile(), key, value);
}

bool ReplaceSettingIf(std::string_view key, std::string_view expected, std::string_view value)
{
    if (!IsWritableEntry(key, value))
        return false;
    std::lock_guard guard(SettingsLock());
    const SettingsFile file = LookAtFile();
    if (StoredValue(file, key) != expected)
        return false;
    return WriteLooked(file, key, value);
}

void EnsureSettingsFolder()
{
    const std::filesystem::path folder = SettingsFolder();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        std::filesystem::create_directories(folder, ec);
}

void RemoveStaleSettingsTemporaries()
{
    std::lock_guard guard(SettingsLock());
    const std::string path = SettingsFilePath();
    const std::filesystem::path target = path.empty() ? std::filesystem::path() : FollowLinks(path);
    if (!target.empty())
        RemoveStaleTemporaries(target); // beside the file itself, where its replaces write
}
