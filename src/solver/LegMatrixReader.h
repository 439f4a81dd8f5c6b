#pragma once

#include <string>
#include <vector>

#include "DistanceTable.h"
#include "RoundTrip.h"

namespace salesman {

// Reads the lengths of an n-town table into a leg matrix: the road from town a to town b is
// the cell in column a, row b; an empty cell is no road, any other text is converted with
// StrToInt (so "-1" is no road as well). Cells are read column by column (a = 1..n), each
// from row 1 to n, the diagonal included; the first cell that does not convert throws
// EConvertError and nothing is returned. n of 0 or less gives an empty matrix.
[[nodiscard]] LegMatrix ReadLegMatrix(const DistanceTable& table, int n);

// The names of towns 1..n (column 0, rows 1..n) as the table holds them now: element t - 1
// is the name of town t.
[[nodiscard]] std::vector<std::string> TownNames(const DistanceTable& table, int n);

}  // namespace salesman
