/*
 * Decides which cells and keys an edit may use, and copies texts across the diagonal by swapping
 * column and row.
 */
#include "EditingRules.h"

#include "DistanceTable.h"

namespace salesman {

bool IsCellEditable(int col, int row, bool editNames) {
    return ((col > 0 && row > 0) || editNames) && col != row;
}

bool IsKeyAccepted(int selCol, int selRow, char32_t key) {
    return selCol == 0 || selRow == 0 || key == kBackspace || (key >= U'0' && key <= U'9');
}

bool MirrorsEdit(int col, int row, bool symmetric, bool editNames) {
    return symmetric || ((col == 0 || row == 0) && editNames);
}

void MirrorEditedCell(DistanceTable& table, int col, int row, bool symmetric, bool editNames) {
    // SetCell takes its text by value, so the reference from Cell is copied before the store can
    // grow.
    if (MirrorsEdit(col, row, symmetric, editNames)) table.SetCell(row, col, table.Cell(col, row));
}

void MakeTableSymmetric(DistanceTable& table, int n) {
    for (int a = 2; a <= n; ++a) {
        // For a = 3, (3, 1) and (3, 2) are copied to (1, 3) and (2, 3).
        for (int b = 1; b < a; ++b) table.SetCell(b, a, table.Cell(a, b));
    }
}

}  // namespace salesman
