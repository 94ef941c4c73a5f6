/*
 * Keeps CollectionList's rows under one lock, so that changes from the UI thread and loads and
 * saves on workers never interleave. Rows added since the last save are tracked by song id. A file
 * load keeps those the file lacks, after the file's rows. A successful save forgets the ids it
 * wrote.
 */
#include "service/CollectionRows.h"

#include <mutex>
#include <set>

#include "platform/toolkit/controls/ListBox.h"
#include "service/ListPageControls.h"

namespace {

// Guards CollectionList and unsavedIds for every function below.
std::mutex rowsLock;
// Ids added since the file took them in; guarded by rowsLock.
std::set<std::string> unsavedIds;

// The last row with the id, 0 when none.
int LastRowWithId(const std::string& songId)
{
    // Searches from the end; an empty list gives 0.
    for (int row = CollectionList.RowCount(); row >= 1; --row) {
        if (CollectionList.GetCellText(row, SongColumn::SongId) == songId)
            return row;
    }
    return 0;
}

void Append(SongRow row, std::int64_t mark)
{
    // The row integer is the liked mark: 1 liked, 0 none.
    row.data = mark;
    AppendNumberedSongRow(CollectionList, row);
    unsavedIds.insert(row.songId);
    CollectionList.Redraw();
}

} // namespace

bool CollectRow(const SongRow& row)
{
    std::lock_guard guard(rowsLock);
    // An id already listed is not added again; false tells the caller there is nothing to save.
    if (LastRowWithId(row.songId) != 0)
        return false;
    // The row integer of the source (the song list keeps the uploader's id there) is not copied.
    Append(row, 0);
    return true;
}

void CollectLikedRow(const SongRow& like)
{
    std::lock_guard guard(rowsLock);
    // A like already collected only gets its mark set; otherwise it is appended marked.
    if (const int row = LastRowWithId(like.songId)) {
        CollectionList.SetRowData(row, 1);
        CollectionList.Redraw();
        return;
    }
    Append(like, 1);
}

void ClearLikedMarks(const std::string& songId)
{
    std::lock_guard guard(rowsLock);
    const int count = CollectionList.RowCount();
    // Clears every row with the id, not only the last.
    for (int row = 1; row <= count; ++row) {
        if (CollectionList.GetCellText(row, SongColumn::SongId) == songId)
            CollectionList.SetRowData(row, 0);
    }
}

bool DeleteCollectionRow(int row)
{
    std::lock_guard guard(rowsLock);
    const bool deleted = CollectionList.DeleteRow(row);
    CollectionList.Redraw();
    return deleted;
}

void RenumberCollectionRows(bool clearLikedMarks)
{
    std::lock_guard guard(rowsLock);
    const int count = CollectionList.RowCount();
    for (int row = 1; row <= count; ++row) {
        // Closes the gap a delete left in the numbers; marks are cleared only when the caller's
        // save succeeded.
        CollectionList.SetCellText(row, SongColumn::Number, std::to_string(row));
        if (clearLikedMarks)
            CollectionList.SetRowData(row, 0);
    }
    CollectionList.Redraw();
}

std::vector<SongRow> CollectionRowsNow()
{
    std::lock_guard guard(rowsLock);
    return ReadSongRows(CollectionList);
}

void VisitCollectionRows(const std::function<void(const SongRow&)>& visit)
{
    std::lock_guard guard(rowsLock);
    const int count = CollectionList.RowCount();
    // visit runs under the lock, so it must not call the functions here.
    for (int row = 1; row <= count; ++row)
        visit(ReadSongRow(CollectionList, row));
}

void ReplaceCollectionRows(const std::vector<SongRow>& fileRows)
{
    std::lock_guard guard(rowsLock);
    std::set<std::string> fileIds;
    for (const SongRow& row : fileRows)
        fileIds.insert(row.songId);
    std::vector<SongRow> kept;
    for (const SongRow& row : ReadSongRows(CollectionList)) {
        // Example: the list holds A (unsaved) and B, and the file holds B and C; the result is B,
        // C, then A.
        if (unsavedIds.count(row.songId) != 0 && fileIds.count(row.songId) == 0)
            kept.push_back(row);
    }
    CollectionList.ClearRows();
    for (const SongRow& row : fileRows) {
        SongRow unmarked = row;
        // File rows come in unmarked; kept rows keep their marks.
        unmarked.data = 0;
        AppendNumberedSongRow(CollectionList, unmarked);
    }
    for (const SongRow& row : kept)
        AppendNumberedSongRow(CollectionList, row);
    CollectionList.Redraw();
}

void MarkCollectionSaved(const std::vector<std::string>& writtenIds)
{
    std::lock_guard guard(rowsLock);
    // Only the ids this save wrote are forgotten; rows added after its rows were read stay
    // unsaved.
    for (const std::string& id : writtenIds)
        unsavedIds.erase(id);
}
