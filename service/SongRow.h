#pragma once

#include <vector>

#include "service/SongRowData.h"

class ListBox;

// Gives a list the five SongRow columns and redraws it.
void InsertSongColumns(ListBox& list);

// Appends a row to the list. Returns its number.
int AppendSongRow(ListBox& list, const SongRow& row);

// Appends a row numbered by its place: its "编号" becomes the new row's number. Returns that number.
int AppendNumberedSongRow(ListBox& list, SongRow row);

// Reads a row; an empty SongRow for a row that does not exist.
SongRow ReadSongRow(const ListBox& list, int row);

// Every row of the list, in order.
std::vector<SongRow> ReadSongRows(const ListBox& list);
