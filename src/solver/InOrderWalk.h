#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BranchAndBound.h"

namespace salesman::detail {

// The least total is known, and tour (0-based, from town 0) has it. Where the method can leave
// round trips out and its bound is below the least total, one search looks for another round
// trip of that total with tour left out, for a node per town at most
// (SearchPolicy::kOthersNodesPerTown), and so again with each one it finds left out as well,
// while no more than SearchPolicy::kMostOptimaSought are known. When a search finds none, those
// known are all there are, and the first of them in order is the answer. Where there are few,
// this costs about what the proof of the least total did, and the walk's searches, prefix by
// prefix, may cost many times that (pr439, one: 32 processor s against over 60; att532, two: 73
// to 79 against over 240) (speed choice). Returns the answer when those known are all, the search's
// result when it was stopped, and nullopt when the walk is needed; tour then holds the first in
// order of the round trips of the least total known.
std::optional<TourResult> EveryOptimumInOrder(const Costs& costs, BranchAndBound& search,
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
