#pragma once

#include "HeldKarp.h"
#include "LinKernighan.h"
#include "SearchCore.h"

namespace salesman::detail {

// How hard a local search tries: its kicks, how many kicks in a row that find nothing shorter
// end it early (0: none do) and, on symmetric tables, how far its chains reach.
struct TourEffort {
    int kicks = 0;
    int patience = 0;
    ChainReach reach = kQuickChains;
};

// A good first round trip, so that the exact search prunes from its start: nearest neighbour,
// then a local search and a number of kicks each followed by the same local search, keeping the
// best. Symmetric tables get Lin-Kernighan chains and double bridges near a random town
// (LinKernighan); asymmetric ones Or-opt moves and swaps of neighbouring stretches, which never
// turn a stretch, over short candidate lists, and double bridges anywhere. The tour may use
// missing roads (total kInf or more) when the table is sparse; the caller checks. n >= 3.
TourResult HeuristicTour(const Costs& costs, SearchContext& context, const TourEffort& effort);
TourResult HeuristicTour(const Costs& costs, SearchContext& context, int kicks);

// The same local search and kicks, starting from the given round trip (every town once).
TourResult ImproveTour(const Costs& costs, SearchContext& context, int kicks,
                       std::vector<int> start);
TourResult ImproveTour(const Costs& costs, SearchContext& context, const TourEffort& effort,
                       std::vector<int> start);

}  // namespace salesman::detail
