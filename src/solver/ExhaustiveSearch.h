#pragma once

#include <atomic>

#include "RoundTrip.h"

namespace salesman {

// The reference search: enumerates every route depth first, from start towns 1..n in
// ascending order and, at each position, the next towns in ascending order, passing over
// towns already placed and missing roads; a complete route counts when its closing road
// exists. It answers, among all round trips with the smallest total, the first one met, so
// every faster search must give exactly its result.
//
// n of 0 or less finds nothing; one town is a round trip when its diagonal cell is a road.
// When stop is given and becomes true, the search ends soon after with stopped = true and the
// best round trip met so far (found = false when none was), not proven shortest.
// A positive time limit ends it the same way after that many seconds.
[[nodiscard]] RoundTrip ExhaustiveSearch(const LegMatrix& legs,
                                         const std::atomic<bool>* stop = nullptr,
                                         double timeLimitSeconds = 0.0);

}  // namespace salesman
