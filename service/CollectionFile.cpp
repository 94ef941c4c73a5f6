#include "service/CollectionFile.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "common/Files.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/ReplaceFileAtomically.h"
#include "service/CollectionRows.h"
#include "service/CollectionText.h"

namespace {

// One load or save at a time: a save's rows are taken inside it, so the last save to finish
// holds every change made before it began.
std::mutex fileLock;
// Far above any collection (a line is about a hundred bytes); a larger file is not read.
constexpr std::uintmax_t MaxCollectionBytes = 64 * 1024 * 1024;
// A save makes the file's text in pieces of about this size.
constexpr std::size_t PieceBytes = 1 << 20;
// Whether the file has been read since the start; guarded by fileLock.
bool fileRead = false;
// Whether the file held more rows than the list takes; guarded by fileLock. A save would then
// write back only the rows taken and lose the others, so the file is left as it is.
bool fileCut = false;

void ReadFileIntoList()
{
    if (!fileRead)
        RemoveStaleTemporaries(CollectionFilePath()); // left by a save that a crash cut short
    fileRead = true;
    const std::optional<std::string> bytes = ReadFileBytes(CollectionFilePath(), MaxCollectionBytes);
    if (!bytes) {
        // A file that is there but cannot be read whole is not replaced by the rows listed.
        std::error_code ec;
        fileCut = std::filesystem::exists(CollectionFilePath(), ec);
        if (fileCut)
            std::fprintf(stderr, "%s cannot be read whole: it is not changed while the program runs\n",
                         CollectionFilePath().c_str());
        return;
    }
    bool refusedRows = false;
    ReplaceCollectionRows(ParseCollectionFile(*bytes, &refusedRows));
    if (refusedRows)
        std::fprintf(stderr,
                     "%s holds more than %zu songs: only the first are listed, and the file is not "
                     "changed while the program runs\n",
                     CollectionFilePath().c_str(), MostCollectionRows);
    fileCut = refusedRows;
}

} // namespace

std::string CollectionFilePath()
{
    return ProgramFolder() + "/Collection";
}

void LoadCollectionFile()
{
    std::lock_guard guard(fileLock);
    ReadFileIntoList();
}

bool SaveCollectionFile()
{
    std::lock_guard guard(fileLock);
    if (!fileRead)
        ReadFileIntoList();
    if (fileCut)
        return false; // a file listed in part is never saved over
    // The text is made straight from the list, a row at a time, in pieces of about a megabyte: a
    // collection of tens of megabytes is held once more as its text, not also as a copy of its
    // rows or a text that grows by copying itself.
    std::vector<std::string> pieces;
    std::vector<std::string> ids;
    VisitCollectionRows([&](const SongRow& row) {
        if (pieces.empty() || pieces.back().size() >= PieceBytes) {
            pieces.emplace_back();
            pieces.back().reserve(PieceBytes + PieceBytes / 8);
        }
        AppendCollectionLine(pieces.back(), row);
        ids.push_back(row.songId);
    });
    bool saved = false;
    if (ids.empty()) {
        std::error_code ec;
        std::filesystem::remove(CollectionFilePath(), ec);
        saved = !ec;
    } else {
        saved = ReplaceFileAtomically(
            CollectionFilePath(),
            [&pieces](const FilePieceWriter& write) {
                for (const std::string& piece : pieces)
                    if (!write(piece))
                        return false;
                return true;
            },
            0644);
    }
    if (saved)
        MarkCollectionSaved(ids);
    return saved;
}
