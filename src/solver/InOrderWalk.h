#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BranchAndBound.h"

namespace salesman::detail {

// The least total is known, and tour (0-based, from town 0) has it. Where the method can leave
// round trips out and its bound is below the least total, one search looks for another round
// trip of that total with tour left out, for a node per town at most
// (SearchPolicy::kOthersNodesPerTown). Where there is none, it costs about what the proof of the
// least total did, and the walk's searches, prefix by prefix, may cost many times that (pr439:
// 32 processor s against over 60) (speed choice). Returns the answer (tour in order) when there
// is none, the search's result when it was stopped, and nullopt when the walk is needed; tour
// then holds the least round trip of the least total known, in order.
std::optional<TourResult> OnlyOptimumInOrder(const Costs& costs, BranchAndBound& search,
                                             std::int64_t optimum, std::vector<int>& tour);

// The least total is known, and tour (0-based, from town 0) has it: walks down in the order of
// the enumeration and, at each position, takes the first town that still allows a round trip
// of that total. A town is ruled out by the bound with that road fixed: the cheap one first,
// then, on a symmetric table, the one after the search's rounds of cuts. On a symmetric table,
// a town that passes is taken at once when the local search finds a round trip of the least
// total going on to it (tables full of ties have many). Otherwise the search decides: where the
// method can fix roads out, one search for all the towns of a position left so, with the roads
// from the last town to every other one fixed out. Prefixes whose bound equals the least total
// are searched, never pruned. Every road it fixes is unfixed again before it returns.
// found = false (stopped = true) when the search was stopped on the way.
TourResult WalkInOrder(const Costs& costs, BranchAndBound& search, SearchContext& context,
                       std::int64_t optimum, std::vector<int> tour);

}  // namespace salesman::detail
