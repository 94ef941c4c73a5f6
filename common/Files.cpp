#include "common/Files.h"

#include <system_error>

#include "common/TextUtils.h"
#include "platform/system/Iconv.h"

std::filesystem::path PathFromText(std::string_view path)
{
    // Converted first: in GBK a second byte may be 0x5C, in UTF-8 never.
    std::string utf8 = ConvertEncoding(BytesToText(path), Encoding::Gbk, Encoding::Utf8);
    for (char& c : utf8) {
        if (c == '\\')
            c = '/';
    }
    return std::filesystem::path(utf8);
}

bool DirectoryExists(std::string_view path)
{
    std::error_code ec;
    return !BytesToText(path).empty() && std::filesystem::is_directory(PathFromText(path), ec);
}

void MakeDirectoryPath(std::string_view path)
{
    std::filesystem::path folder = PathFromText(path);
    if (folder.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

bool FileExists(std::string_view path)
{
    std::error_code ec;
    return !BytesToText(path).empty() && std::filesystem::exists(PathFromText(path), ec);
}

bool DeleteFileAt(std::string_view path)
{
    std::error_code ec;
    std::filesystem::path file = PathFromText(path);
    if (file.empty() || std::filesystem::is_directory(file, ec))
        return false;
    return std::filesystem::remove(file, ec);
}
