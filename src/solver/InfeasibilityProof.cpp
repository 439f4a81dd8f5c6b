#include "InfeasibilityProof.h"

#include <cmath>
#include <limits>

namespace salesman::detail {
namespace {

constexpr double kInfinite = 1e30;
constexpr long double kHuge = std::numeric_limits<long double>::infinity();
// Room for the rounding of the sums, relative to the magnitude of what was summed: far above the
// long double's error over any programme the search builds, far below a real gap.
constexpr long double kRelativeMargin = 1e-9L;

// The magnitude of the finite bounds of a row or column, which is what the rounding of a sum
// over them scales with (an infinite side makes its end of the range infinite instead).
long double FiniteSize(double lower, double upper) {
    return (lower > -kInfinite ? std::fabs(lower) : 0.0) +
           (upper < kInfinite ? std::fabs(upper) : 0.0);
}

// The least and greatest sum of c * v over lower <= v <= upper, term by term, and the magnitude
// of the terms.
struct Range {
    long double least = 0;
    long double most = 0;
    long double magnitude = 0;

    void Add(long double c, double lower, double upper) {
        if (c == 0) return;
        const long double atLower = lower <= -kInfinite ? -c * kHuge : c * lower;
        const long double atUpper = upper >= kInfinite ? c * kHuge : c * upper;
        least += std::fmin(atLower, atUpper);
        most += std::fmax(atLower, atUpper);
        magnitude += std::fabs(c) * FiniteSize(lower, upper);
    }
};

}  // namespace

bool ProvesInfeasible(const ProgrammeRows& programme, const std::vector<double>& ray) {
    const std::size_t rowCount = programme.rowLower.size();
    const std::size_t columnCount = programme.columnLower.size();
    if (ray.size() != rowCount || programme.rowUpper.size() != rowCount ||
        programme.columnUpper.size() != columnCount || programme.starts.size() != columnCount + 1 ||
        programme.rows.size() != programme.starts.back() ||
        programme.values.size() != programme.starts.back()) {
        return false;
    }
    Range rows;
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (!std::isfinite(ray[i])) return false;
        rows.Add(ray[i], programme.rowLower[i], programme.rowUpper[i]);
    }
    Range columns;
    for (std::size_t j = 0; j < columnCount; ++j) {
        long double c = 0;
        long double size = 0;
        for (std::size_t k = programme.starts[j]; k < programme.starts[j + 1]; ++k) {
            const auto row = static_cast<std::size_t>(programme.rows[k]);
            if (row >= rowCount) return false;
            const long double term = static_cast<long double>(ray[row]) * programme.values[k];
            c += term;
            size += std::fabs(term);
        }
        columns.Add(c, programme.columnLower[j], programme.columnUpper[j]);
        // c itself is rounded by up to its terms' size.
        columns.magnitude += size * FiniteSize(programme.columnLower[j], programme.columnUpper[j]);
    }
    const long double margin = (rows.magnitude + columns.magnitude) * kRelativeMargin;
    return columns.most + margin < rows.least || rows.most + margin < columns.least;
}

}  // namespace salesman::detail
