#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths are GBK texts in the program; they become UTF-8 file-system paths here, with
// "\" taken as the folder separator "/".

// The file-system path of a GBK path text.
std::filesystem::path PathFromText(std::string_view path);

// Whether the path names a folder.
bool DirectoryExists(std::string_view path);

// Creates the folder and every missing folder above it; failures are left to the writer.
void MakeDirectoryPath(std::string_view path);

// Whether the path names a file or a folder.
bool FileExists(std::string_view path);

// Deletes one file (never a folder); whether it was deleted.
bool DeleteFileAt(std::string_view path);

// The UTF-8 form of a GBK name for a file name: control characters and every character of
// `dropped` removed.
std::string Utf8FileName(std::string_view gbkName, std::string_view dropped = {});

// Cuts a UTF-8 text to at most `limit` bytes, never inside a character.
void CutUtf8(std::string& text, std::size_t limit);

// The bytes of a regular file of at most maxBytes; nothing when the path names no file that
// can be read (missing, a link, a folder, a FIFO, a device, a read error) or a larger one.
// Never waits on what stands in the file's place.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::uintmax_t maxBytes);
