#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/controls/BaseControl.h"

// A report list: columns with titles and widths, rows of text cells with one
// integer each. Rows and cells live in the control and can be read and written
// from any thread. Rows and columns are numbered from 1; row 0 means none.
class ListBox : public BaseControl
{
  public:
    // Creates the list under the parent.
    bool Create(ToolkitParent parent, int x, int y, int width, int height);
    // Appends a column (width 0 hides it). Returns its number.
    int InsertColumn(const std::string& title, int width);
    // The number of columns.
    int ColumnCount() const;
    // Inserts an empty row before row `at` (0 or past the end: appends). Returns its number.
    int InsertRow(int at = 0);
    // Inserts a row with its cells. Returns its number.
    int InsertRow(const std::vector<std::string>& cells, int at = 0);
    // Deletes a row. Returns whether it existed.
    bool DeleteRow(int row);
    // Deletes every row.
    void ClearRows();
    // The number of rows.
    int RowCount() const;
    // Sets a cell's text. Returns whether the row exists.
    bool SetCellText(int row, int column, const std::string& text);
    // A cell's text; "" for a cell or row that does not exist.
    std::string GetCellText(int row, int column) const;
    // Sets a row's integer.
    bool SetRowData(int row, std::int64_t value);
    // A row's integer; 0 for a row that does not exist.
    std::int64_t GetRowData(int row) const;
    // A row's cells and integer taken in one step, so that a row refilled meanwhile is read
    // whole before or after, never half of each. False (nothing set) for a row that does not exist.
    bool GetRow(int row, std::vector<std::string>& cells, std::int64_t& data) const;
    // The selected row, 0 for none.
    int SelectedRow() const;
    // Selects a row (0 or a row that does not exist clears the selection).
    void SelectedRow(int row);
};
