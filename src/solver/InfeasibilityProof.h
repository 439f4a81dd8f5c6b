#pragma once

#include <cstddef>
#include <vector>

namespace salesman::detail {

// A programme's rows lower <= A x <= upper and columns lower <= x <= upper, with A by columns:
// column j's entries are in rows[k] with values[k] for k from starts[j] to starts[j + 1].
// Infinite bounds are those of magnitude 1e30 and more.
struct ProgrammeRows {
    std::vector<std::size_t> starts{0};
    std::vector<int> rows;
    std::vector<double> values;
    std::vector<double> columnLower;
    std::vector<double> columnUpper;
    std::vector<double> rowLower;
    std::vector<double> rowUpper;
};

// Whether the multipliers of the rows prove that no x within its columns' bounds puts every row
// within its bounds: ray . (A x) takes its values in one range over the columns' box and ray . s
// in another over the rows' bounds, and the two do not meet by more than the rounding of the sums
// could hide. A simplex that calls a programme infeasible leaves such multipliers behind; this
// checks them rather than trusting it.
[[nodiscard]] bool ProvesInfeasible(const ProgrammeRows& programme, const std::vector<double>& ray);

}  // namespace salesman::detail
