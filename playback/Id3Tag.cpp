#include "playback/Id3Tag.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "common/Files.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "playback/Id3Layout.h"

namespace {

std::optional<std::string> ReadWhole(std::fstream& file)
{
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

bool ReadId3Tag(std::string_view path, Id3Tag& tag)
{
    const std::filesystem::path file = PathFromText(path);
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return false;
    std::fstream in(file, std::ios::in | std::ios::binary);
    if (!in)
        return false;
    const std::optional<std::string> bytes = ReadWhole(in);
    return bytes && ParseId3Tag(*bytes, tag);
}

bool WriteId3Tag(std::string_view path, const Id3Tag& tag)
{
    std::error_code ec;
    std::filesystem::path file = PathFromText(path);
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return false;
    // A link keeps pointing at the file: the new bytes replace what it points to.
    file = std::filesystem::canonical(file, ec);
    if (ec)
        return false;
    std::optional<std::string> bytes;
    {
        std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
        if (!io)
            return false;
        bytes = ReadWhole(io);
    }
    if (!bytes)
        return false;
    const std::optional<std::string> rewritten = RewriteId3Tag(*bytes, tag);
    struct stat info{};
    if (!rewritten || ::stat(file.c_str(), &info) != 0)
        return false;
    return ReplaceFileAtomically(file, *rewritten, info.st_mode & 07777);
}
