#pragma once

#include <memory>

#include "BranchAndBound.h"

namespace salesman::detail {

// Branch and bound for asymmetric tables: the assignment-problem bound, solved by shortest
// augmenting paths and re-solved in O(n^2) per child from its parent's duals, with subtour
// branching (Carpaneto, Dell'Amico and Toth): for the subtour with the fewest free legs
// a1..ak, child r excludes ar and fixes a1..a(r-1). Children are visited in order of bound.
std::unique_ptr<BranchAndBound> MakeAssignmentSearch(const Costs& costs, SearchContext& context);

}  // namespace salesman::detail
