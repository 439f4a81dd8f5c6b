#pragma once

#include <cstdint>
#include <vector>

#include "SearchCore.h"

namespace salesman::detail {

inline constexpr int kHeldKarpMaxTowns = 20;  // 2^19 subsets x 19 ends x 8 bytes = 80 MB

struct TourResult {
    bool found = false;
    bool stopped = false;
    std::int64_t total = 0;
    std::vector<int> tour;  // 0-based, starts at town 0
    // The different round trips of this total that the local search came upon, this one among
    // them, up to LinKernighan::kTiesCounted (1 where it does not count them).
    int ties = 1;
};

// Dynamic programming over subsets for 3 <= n <= kHeldKarpMaxTowns: the cost to finish from
// every (visited set, last town), then the first optimal next town at every step, which gives
// the lexicographically first shortest round trip directly. Lengths of any sign.
TourResult HeldKarpSearch(const Costs& costs, SearchContext& context);

}  // namespace salesman::detail
