#pragma once

#include <string>

#include "CellStore.h"

namespace salesman {

// Told of every change of the table, so that a view can follow it. The grid adapter of the
// window implements it; the table works without one.
class TableObserver {
public:
    virtual ~TableObserver() = default;

    // A resize is about to leave the current cell outside the table. The owner moves its
    // current cell to (col, row), which exists before and after the resize, as a selection
    // like any other: an open cell editor is committed and the selection rule runs.
    virtual void CurrentCellMustMove(int col, int row) = 0;
    virtual void SizeAboutToChange(int newColCount, int newRowCount) = 0;
    virtual void SizeChanged() = 0;
    // A plain write to a cell inside the table.
    virtual void CellChanged(int col, int row) = 0;
    // Every text may have changed (the store was emptied).
    virtual void AllCellsChanged() = 0;
};

// The distance table: a square of texts with ColCount columns and RowCount rows (never
// fewer than 1 of each), over a cell store that keeps texts outside the present size.
// Column 0 and row 0 hold the town names, (0, 0) the corner; the road from town a to
// town b stands in column a, row b.
class DistanceTable {
public:
    DistanceTable() = default;
    DistanceTable(const DistanceTable&) = delete;
    DistanceTable& operator=(const DistanceTable&) = delete;

    void SetObserver(TableObserver* observer) { observer_ = observer; }

    [[nodiscard]] int ColCount() const { return colCount_; }
    [[nodiscard]] int RowCount() const { return rowCount_; }
    // The resize rule: a value below 1 is taken as 1; no text is discarded or moved; a
    // current cell that falls outside moves to the last column and/or row.
    void SetColCount(int count);
    void SetRowCount(int count);

    // Reads the stored text at any position; never-written cells read as empty.
    [[nodiscard]] const std::string& Cell(int col, int row) const { return store_.Get(col, row); }
    // A plain write: stores the text, runs no editing rule and leaves Modified alone.
    void SetCell(int col, int row, std::string text);
    // Discards every text at every position.
    void ClearStore();

    [[nodiscard]] int CurrentCol() const { return currentCol_; }
    [[nodiscard]] int CurrentRow() const { return currentRow_; }
    // Records the current cell; the owner calls it whenever its selection changes.
    void SetCurrentCell(int col, int row);

private:
    void Resize(int cols, int rows);

    CellStore store_;
    // A fresh grid has 5 by 5 cells until the first table is laid out.
    int colCount_ = 5;
    int rowCount_ = 5;
    int currentCol_ = 0;
    int currentRow_ = 0;
    TableObserver* observer_ = nullptr;
};

// Lays out a fresh table for n towns on an empty store: n + 1 rows and columns (one cell for
// n of 0 or less), the default names "Город №k" in row 0 and column 0, "0" on the diagonal
// and "Города" in the corner. Plain writes only.
void BuildTable(DistanceTable& table, int n);

// Shrinks the table to one cell, empties the store and builds a fresh table for n towns.
void ResetTable(DistanceTable& table, int n);

// The default name of town k.
[[nodiscard]] std::string DefaultTownName(int k);

inline constexpr const char* kCornerText = "Города";

}  // namespace salesman
