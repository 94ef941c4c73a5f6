#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames
// it over the target, so readers see the old file or the new one, never half of either.
// The new file gets the permission bits given; on any failure the target is left as it was.
// The temporary file is hidden and carries the program's mark, so that no file of the user's
// is ever taken for one: ".", the target's name (cut to leave room), ".lumo-tmp-" and six
// characters ("Collection" has ".Collection.lumo-tmp-a1B2c3").
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode);

// How many bytes a temporary name adds to its target's name.
constexpr std::size_t TemporaryNameExtraBytes = 17;

// Whether a file name is one of the temporary names above.
bool IsReplaceTemporaryName(std::string_view name);

// Deletes the temporary files that replaces of the target left behind when their process died
// midway. Call it only while no replace of the target can be running.
void RemoveStaleTemporaries(const std::filesystem::path& target);

// The same for every target in the folder (the songs of the download folder, say).
void RemoveStaleTemporariesIn(const std::filesystem::path& folder);

// The same for content made piece by piece: produce hands every piece to the writer it is
// given (which answers false once a write failed) and answers whether all of it was made.
using FilePieceWriter = std::function<bool(std::string_view)>;
bool ReplaceFileAtomically(const std::filesystem::path& target,
                           const std::function<bool(const FilePieceWriter&)>& produce, unsigned mode);

// A fault every later replace meets, so tests can show what a full disk or a failed rename
// does to each writer (a test running as root cannot get either from permissions).
struct ReplaceFileFault
{
    long long failAfterBytes = -1; // the write stops with "no space" after this many bytes; -1 never
    bool failRename = false;       // the rename over the target fails
};

// Puts the fault in force for the whole process, for every thread's writes.
void InjectReplaceFileFault(const ReplaceFileFault& fault);

// Writes work normally again.
void ClearReplaceFileFault();
