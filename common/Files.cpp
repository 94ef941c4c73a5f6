/*
 * Converts GBK path texts to UTF-8 file-system paths and runs existence checks, folder creation,
 * deletion and reading on them. Failures come back through return values rather than exceptions,
 * because the error_code overloads are used. Every helper that takes a path goes through
 * PathFromText first. Utf8FileName and CutUtf8 shape texts for use as file names.
 */
#include "common/Files.h"

#include <system_error>
#include <utility>

#include "common/Encodings.h"
#include "common/TextUtils.h"
#include "platform/system/Iconv.h"
#include "platform/system/KnownFile.h"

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
    // An empty text gives false without touching the file system; a file-system error also gives
    // false.
    return !BytesToText(path).empty() && std::filesystem::is_directory(PathFromText(path), ec);
}

void MakeDirectoryPath(std::string_view path)
{
    std::filesystem::path folder = PathFromText(path);
    if (folder.empty())
        return;
    std::error_code ec;
    // Errors are swallowed in ec; a later write into the folder is what reports them.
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
    // Folders are refused here because remove would otherwise delete an empty directory.
    if (file.empty() || std::filesystem::is_directory(file, ec))
        return false;
    return std::filesystem::remove(file, ec);
}

std::string Utf8FileName(std::string_view gbkName, std::string_view dropped)
{
    std::string name;
    for (char c : GbkToUtf8(gbkName)) {
        const auto byte = static_cast<unsigned char>(c);
        // Keeps bytes 0x20 and above except 0x7F, so every byte of a UTF-8 multibyte character
        // passes this test.
        if (byte >= 0x20 && byte != 0x7F && dropped.find(c) == std::string_view::npos)
            name += c;
    }
    return name;
}

void CutUtf8(std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    std::size_t cut = limit;
    // Steps back over continuation bytes (10xxxxxx) to a character start; e.g. "ab" plus a 3-byte
    // character with limit 4 backs up from byte 4 to byte 2, leaving "ab".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    KnownFileBytes file = ReadKnownFile(path, maxBytes);
    // Every outcome other than Read, a file that is too large included, gives nothing.
    if (file.outcome != KnownFileOutcome::Read)
        return std::nullopt;
    return std::move(file.bytes);
}
