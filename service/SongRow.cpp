/*
 * Creates, appends and reads the five-column song rows. Rows are numbered from 1. A SongColumn
 * number minus one is the index of that cell in a row read back.
 */
#include "service/SongRow.h"

#include <vector>

#include "platform/toolkit/controls/ListBox.h"

void InsertSongColumns(ListBox& list)
{
    // The untitled, zero-width first column holds the stream URL out of sight.
    list.InsertColumn("", 0);
    list.InsertColumn("编号", 45);
    list.InsertColumn("歌曲名称", 180);
    list.InsertColumn("上传用户", 80);
    list.InsertColumn("歌曲id", 60);
    list.Redraw();
}

int AppendSongRow(ListBox& list, const SongRow& row)
{
    const int at = list.InsertRow({row.sourceUrl, row.number, row.name, row.uploader, row.songId});
    // A result of 0 or less is taken as no row. Data of 0 is not stored.
    if (at > 0 && row.data != 0)
        list.SetRowData(at, row.data);
    return at;
}

int AppendNumberedSongRow(ListBox& list, SongRow row)
{
    row.number.clear();
    const int at = AppendSongRow(list, row);
    // For example, the third row appended gets "3" in "编号".
    if (at > 0)
        list.SetCellText(at, SongColumn::Number, std::to_string(at));
    return at;
}

SongRow ReadSongRow(const ListBox& list, int row)
{
    SongRow song;
    // In one read: a loader may be refilling the list, and a row must not mix two songs' cells.
    std::vector<std::string> cells;
    if (!list.GetRow(row, cells, song.data))
        return song;
    // Padded to five cells, so a row read back short gives "" for the missing cells instead of
    // reading past the end.
    cells.resize(SongColumn::SongId);
    song.sourceUrl = cells[SongColumn::Source - 1];
    song.number = cells[SongColumn::Number - 1];
    song.name = cells[SongColumn::Name - 1];
    song.uploader = cells[SongColumn::Uploader - 1];
    song.songId = cells[SongColumn::SongId - 1];
    return song;
}

std::vector<SongRow> ReadSongRows(const ListBox& list)
{
    std::vector<SongRow> rows;
    const int count = list.RowCount();
    for (int row = 1; row <= count; ++row)
        rows.push_back(ReadSongRow(list, row));
    return rows;
}
