#include "shell/Settings.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A temporary file in the same folder, then a rename: readers see the old file or the new one.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::string temp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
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
    return ReplaceFile(path, IniWithValue(ReadWholeFile(path), Section, key, value));
}

void EnsureSettingsFolder()
{
    std::error_code ec;
    if (!std::filesystem::is_directory(SettingsFolder(), ec))
        std::filesystem::create_directories(SettingsFolder(), ec);
}
