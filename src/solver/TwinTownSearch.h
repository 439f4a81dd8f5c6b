#pragma once

#include <memory>

#include "BranchAndBound.h"

namespace salesman::detail {

// Branch and bound for asymmetric tables as symmetric ones of twice the towns (Jonker and
// Volgenant): every town i gets a twin i + n, joined to it by a fixed road of length 0; the road
// i -> j becomes the road between the twin of i and town j; towns or twins are never joined among
// themselves. Round trips of both tables match one to one, with the same totals and the same
// order, and the 1-tree bound with subgradient steps on the larger table is as strong as the
// Held-Karp bound of the asymmetric one, far above the assignment bound where that is weak. With
// linearProgramme the larger table is searched by the branch and cut instead, whose bound is the
// linear programme with subtour cuts of the asymmetric table.
std::unique_ptr<BranchAndBound> MakeTwinTownSearch(const Costs& costs, SearchContext& context,
                                                   bool linearProgramme);

}  // namespace salesman::detail
