#pragma once

#include "HeldKarp.h"
#include "SearchCore.h"

namespace salesman::detail {

// A good first round trip, so that the exact search prunes from its start: nearest neighbour,
// then Or-opt moves (and 2-opt on symmetric tables) over short candidate lists, then a number of
// double-bridge kicks each followed by the same local search, keeping the best. The tour may
// use missing roads (total kInf or more) when the table is sparse; the caller checks. n >= 3.
TourResult HeuristicTour(const Costs& costs, SearchContext& context, int kicks);

// The same local search and kicks, starting from the given round trip (every town once).
TourResult ImproveTour(const Costs& costs, SearchContext& context, int kicks,
                       std::vector<int> start);

}  // namespace salesman::detail
