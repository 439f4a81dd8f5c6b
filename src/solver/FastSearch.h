#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "RoundTrip.h"

namespace salesman {

// How the exact search proceeds; kAuto picks by table size and symmetry. The others exist so
// that tests can check every method against the reference on small tables, and so that the
// command line can ask for the reference itself.
enum class SearchMethod {
    kAuto,
    kHeldKarp,        // dynamic programming over subsets of towns, up to 20 towns
    kBranchAndBound,  // assignment bound (asymmetric) or 1-tree bound (symmetric)
    kTwinTowns,       // 1-tree bound on the table with a twin for every town
    kBranchAndCut,    // linear programme with subtour cuts (one-way tables on twin towns)
    kExhaustive,      // every route in turn (ExhaustiveSearch): time grows as n!
};

// The stages of one search, in the order they come; a search may skip some (a small table goes
// straight to its answer), never go back.
enum class SearchStage {
    kFirstRoundTrip,  // looking for a good round trip to start from
    kRootBound,       // raising the lower bound before branching
    kBranching,       // branching: proving no round trip is shorter than the best one
    kFirstInOrder,    // the shortest total is proven; finding the first such round trip in order
};

// What the search knows at one moment, handed to SearchControl::onProgress.
struct SearchProgress {
    SearchStage stage = SearchStage::kFirstRoundTrip;
    bool found = false;          // a round trip is known
    std::int64_t bestTotal = 0;  // its total
    std::vector<int> bestTowns;  // its towns, 1..n
    bool boundKnown = false;     // no round trip is shorter than lowerBound
    std::int64_t lowerBound = 0;
    std::uint64_t nodes = 0;      // work done: search nodes or subset states examined
    std::uint64_t openNodes = 0;  // nodes waiting to be examined
    double seconds = 0.0;
};

// Steering and accounting of one search.
struct SearchControl {
    // Set from any thread to end the search soon; the best round trip so far is returned.
    const std::atomic<bool>* stop = nullptr;
    // Ends the search after this many seconds when positive, as a stop would.
    double timeLimitSeconds = 0.0;
    // Called on the searching thread at every better round trip, every better bound and every
    // change of stage, at least twice a second in between, and once at the end.
    std::function<void(const SearchProgress&)> onProgress;
    SearchMethod method = SearchMethod::kAuto;

    // Filled in by the search.
    bool boundKnown = false;
    std::int64_t lowerBound = 0;
    std::uint64_t nodes = 0;
};

// The shortest round trip: among all round trips with the smallest total, the first one in
// the order of the exhaustive enumeration, so exactly what ExhaustiveSearch answers. It always
// starts at town 1. When stopped (flag or time limit) the result has stopped = true and holds
// the best round trip found so far (found = true) without proof that it is the shortest or the
// first in order; found = false then only means that none was found yet.
[[nodiscard]] RoundTrip FindShortestRoundTrip(const LegMatrix& legs, SearchControl& control);
[[nodiscard]] RoundTrip FindShortestRoundTrip(const LegMatrix& legs);

}  // namespace salesman
