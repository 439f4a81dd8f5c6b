#pragma once

#include <memory>

#include "BranchAndBound.h"

namespace salesman::detail {

// Branch and bound for symmetric tables: the Held-Karp 1-tree bound (town 0 joined to a minimum
// spanning tree of the others by two roads) raised by subgradient steps on town penalties
// (Volgenant and Jonker), with branching at a town of degree above two: exclude its first tree
// road; fix it and exclude the second; fix both. With combs, the root also seeks comb
// inequalities (blossoms among them) that the 1-trees break and takes them into the bound, and
// every node moves their multipliers along with the penalties: on printed-circuit tables such
// as pr76 this closes about two thirds of the gap. The twin-town search does without them: its
// fixed twin roads were never tried with them.
std::unique_ptr<BranchAndBound> MakeOneTreeSearch(const Costs& costs, SearchContext& context,
                                                  bool combs);

}  // namespace salesman::detail
