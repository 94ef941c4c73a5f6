#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/SongRow.h"

// The rows of CollectionList, changed by the UI thread and by workers. Each routine here is one
// whole step under the collection's lock, so a check for an id and the append it allows, or a
// load and the rows added meanwhile, never interleave. The lock also tracks the rows added
// since the file last took them in (the unsaved rows), which a load keeps.

// Appends the row, numbered by its place, unless a row with its id is there. Whether it was added.
bool CollectRow(const SongRow& row);

// A liked song: marks the last row with its id as liked, or appends it marked when none has it.
void CollectLikedRow(const SongRow& like);

// Clears the liked mark of every row with the id.
void ClearLikedMarks(const std::string& songId);

// Deletes a row; whether it existed.
bool DeleteCollectionRow(int row);

// Numbers the rows 1 to n again, as a load from the file would, and clears every liked mark
// when asked (a load leaves none).
void RenumberCollectionRows(bool clearLikedMarks);

// The rows as they are now.
std::vector<SongRow> CollectionRowsNow();

// Hands every row, in order, to visit, all in one step: a row is copied only while it is visited.
void VisitCollectionRows(const std::function<void(const SongRow&)>& visit);

// Replaces the rows by a file's rows, numbered 1 to n and unmarked, followed by the unsaved
// rows whose id the file does not hold.
void ReplaceCollectionRows(const std::vector<SongRow>& fileRows);

// The rows of these ids, which a save has written, are no longer unsaved.
void MarkCollectionSaved(const std::vector<std::string>& writtenIds);
