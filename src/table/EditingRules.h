#pragma once

namespace salesman {

class DistanceTable;

inline constexpr char32_t kBackspace = 8;

// Whether the cell selected at (col, row) may be edited: the inner cells always, the name
// cells only with the names option on, the corner and the diagonal never.
[[nodiscard]] bool IsCellEditable(int col, int row, bool editNames);

// Whether a character typed while (selCol, selRow) is selected reaches the cell: anything
// in the name row and column, only digits and backspace elsewhere.
[[nodiscard]] bool IsKeyAccepted(int selCol, int selRow, char32_t key);

// Whether an edit of (col, row) is copied into (row, col).
[[nodiscard]] bool MirrorsEdit(int col, int row, bool symmetric, bool editNames);

// The edit rule after the editor's text has been stored into (col, row): copies it across
// the diagonal where MirrorsEdit says so. The caller sets Modified.
void MirrorEditedCell(DistanceTable& table, int col, int row, bool symmetric, bool editNames);

// Copies every cell above the diagonal (column > row) of the n-town square onto its mirror
// below it, empty texts included. Plain writes; nothing happens for n below 2.
void MakeTableSymmetric(DistanceTable& table, int n);

}  // namespace salesman
