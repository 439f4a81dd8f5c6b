/*
 * Holds the table's size and current cell over the text store and tells the observer, when one is
 * set, about resizes and writes. Resizing never touches the store, so texts cut off by shrinking
 * show again after growing. A rebuild therefore has to empty the store itself.
 */
#include "DistanceTable.h"

#include <algorithm>
#include <utility>

namespace salesman {

void DistanceTable::SetColCount(int count) { Resize(count, rowCount_); }

void DistanceTable::SetRowCount(int count) { Resize(colCount_, count); }

void DistanceTable::Resize(int cols, int rows) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols == colCount_ && rows == rowCount_) return;

    // With the current cell at (4, 2), shrinking to 3 columns moves it to (2, 2).
    if (currentCol_ >= cols || currentRow_ >= rows) {
        // The target lies inside both the old and the new size, so the owner can move its
        // selection there before the cells disappear.
        const int col = std::min(currentCol_, cols - 1);
        const int row = std::min(currentRow_, rows - 1);
        if (observer_ != nullptr) observer_->CurrentCellMustMove(col, row);
        // Set here as well, so the position is right even without an observer.
        currentCol_ = col;
        currentRow_ = row;
    }
    if (observer_ != nullptr) observer_->SizeAboutToChange(cols, rows);
    colCount_ = cols;
    rowCount_ = rows;
    if (observer_ != nullptr) observer_->SizeChanged();
}

void DistanceTable::SetCell(int col, int row, std::string text) {
    // Stored even outside the present size; only the notice is limited to cells inside it.
    store_.Set(col, row, std::move(text));
    if (observer_ != nullptr && col >= 0 && row >= 0 && col < colCount_ && row < rowCount_) {
        observer_->CellChanged(col, row);
    }
}

void DistanceTable::ClearStore() {
    store_.Clear();
    if (observer_ != nullptr) observer_->AllCellsChanged();
}

void DistanceTable::SetCurrentCell(int col, int row) {
    currentCol_ = col;
    currentRow_ = row;
}

std::string DefaultTownName(int k) { return "Город №" + std::to_string(k); }

void BuildTable(DistanceTable& table, int n) {
    // Sized first, so the writes below fall inside the table and are reported.
    table.SetRowCount(n + 1);
    table.SetColCount(n + 1);
    for (int k = 1; k <= n; ++k) {
        table.SetCell(0, k, DefaultTownName(k));
        table.SetCell(k, 0, DefaultTownName(k));
        table.SetCell(k, k, "0");
    }
    table.SetCell(0, 0, kCornerText);
}

void ResetTable(DistanceTable& table, int n) {
    // Resize raises 0 to 1, which also brings the current cell to (0, 0).
    table.SetRowCount(0);
    table.SetColCount(0);
    table.ClearStore();
    BuildTable(table, n);
}

}  // namespace salesman
