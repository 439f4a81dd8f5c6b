#pragma once

#include <memory>

#include "BranchAndBound.h"

namespace salesman::detail {

// Branch and cut for symmetric tables: a linear programme over a sparse core of roads (the
// nearest neighbours of every town and the roads of the best round trip), with the degree
// equations, the subtour inequalities and the blossoms that exact separation finds and the combs
// that heuristics find (a pool keeps the cuts that left), solved by the dual simplex and
// warm-started at every step; the root's rounds of cuts end when the bound tails off. Roads outside
// the core join it when their reduced cost shows that they could lower the bound. Every bound that
// prunes is computed from the duals over every road of the table, in long double with a margin for
// rounding, so no floating-point error of the simplex can make it too high. Branching fixes a
// fractional road in or out, depth first, on the road whose two children raise the bound most when
// a few candidates are tried with a few simplex iterations each (strong branching); a child whose
// trial bound already passes the limit is not searched; a search for any round trip within the
// limit (the walk down in order's) on the twin towns of a one-way table branches on the
// fractional road nearest to a half without trials. Roads whose reduced cost exceeds the gap to the
// limit are fixed out at every node.
std::unique_ptr<BranchAndBound> MakeBranchAndCutSearch(const Costs& costs, SearchContext& context);

}  // namespace salesman::detail
