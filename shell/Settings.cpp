#include "shell/Settings.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "common/Files.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "shell/IniText.h"

namespace {

constexpr std::string_view Section = "配置文件";
constexpr size_t MaxValueBytes = 10239; // the reader's buffer of 10,240 bytes, less its terminator

// Workers and the UI thread read and write the file; one lock keeps each read-modify-write whole.
std::mutex& SettingsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::filesystem::path SettingsFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::filesystem::path(config) / "lumo";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "lumo";
}

// Far above what the program ever writes (a few dozen keys of at most 10 KB); a larger file
// is not ours to read on every setting (a 54 MB one held the window back 14 s).
constexpr std::uintmax_t MaxSettingsBytes = 4 * 1024 * 1024;

// The file's text; "" when it is missing, cannot be read (a folder in its place) or is too large.
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > MaxSettingsBytes) {
        static std::once_flag said;
        std::call_once(said, [&] {
            std::fprintf(stderr, "lumo: the settings file %s is larger than %ju bytes; its settings are not read\n",
                         path.c_str(), MaxSettingsBytes);
        });
        return {};
    }
    return ReadFileBytes(path, MaxSettingsBytes).value_or(std::string());
}

bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::string SettingsFilePath()
{
    return (SettingsFolder() / "lumo.ini").string();
}

std::string ReadSetting(std::string_view key, std::string_view def)
{
    std::string text;
    {
        std::lock_guard guard(SettingsLock());
        text = ReadWholeFile(SettingsFilePath());
    }
    std::string value = IniValue(text, Section, key).value_or(std::string(def));
    if (value.size() > MaxValueBytes)
        value.resize(MaxValueBytes);
    return value;
}

int ReadSettingInt(std::string_view key, std::string_view def)
{
    return SettingTextToInt(ReadSetting(key, def));
}

int SettingTextToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate, keep reading digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

bool WriteSetting(std::string_view key, std::string_view value)
{
    if (key.empty() || key.front() == '[' || key.find('=') != std::string_view::npos || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value))
        return false;
    std::lock_guard guard(SettingsLock());
    std::error_code ec;
    std::filesystem::create_directories(SettingsFolder(), ec);
    const std::filesystem::path path = SettingsFilePath();
    // Readers see the old file or the new one, never half of either.
    return ReplaceFileAtomically(path, IniWithValue(ReadWholeFile(path), Section, key, value), 0600);
}

void EnsureSettingsFolder()
{
    std::error_code ec;
    if (!std::filesystem::is_directory(SettingsFolder(), ec))
        std::filesystem::create_directories(SettingsFolder(), ec);
}

void RemoveStaleSettingsTemporaries()
{
    std::lock_guard guard(SettingsLock());
    RemoveStaleTemporaries(SettingsFilePath());
}
