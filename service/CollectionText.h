#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/SongRowData.h"

// The text form of the collection file: one GBK line per song, its stream URL, name, uploader
// and id joined by CollectionSeparator and ended by CR LF. The number and the liked mark are
// not stored.

// "-这是分隔符-", between the fields of a line.
extern const char* const CollectionSeparator;

// The file's text for the rows, in their order. Every field reads back as it was written: one
// that holds a separator, a line break, a zero byte or the escape byte, or whose end would join
// the separator after it, is written with escapes; every other field as it is.
std::string CollectionFileText(const std::vector<SongRow>& rows);

// Appends the row's line, CR LF included, to the text.
void AppendCollectionLine(std::string& text, const SongRow& row);

// The most rows a collection file brings into the list: far above any listener's collection,
// and what the list and the memory hold without trouble (a file of a million rows took
// 1.4 GB, one of 63 MiB of one-letter lines over 5 GB).
constexpr std::size_t MostCollectionRows = 100000;

// The rows of a file's text, in its order, numbers and marks left empty, escapes undone: empty
// lines are skipped, a line with fewer than four fields keeps empty cells, fields after the fourth are
// dropped. The text ends at its first zero byte. At most MostCollectionRows rows; refusedRows
// (when given) tells whether the text held more.
std::vector<SongRow> ParseCollectionFile(std::string_view bytes, bool* refusedRows = nullptr);
