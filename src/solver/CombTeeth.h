#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Combs.h"
#include "SubtourCuts.h"

namespace salesman::detail {

// Combs grown around given handles. In the form of cuts a comb of handle H and k teeth says
//     x(delta(H)) + sum over the teeth of x(delta(T)) >= 3k + 1,
// so around a handle every tooth T costs x(delta(T)) - 3, and the comb is violated when
// x(delta(H)) plus the costs of its teeth stays below 1. The teeth are taken greedily, the
// cheapest first and every town in one tooth at most, among the roads of the support that cross
// the handle and the given town sets that cross it (sets whose subtour inequality is tight or
// nearly so cost about -1, the most a tooth can save). A handle whose comb is near violation is
// also moved by one town in or out at a time, where that does not widen its boundary, as long as
// that makes its comb more violated. Every comb returned has the
// shape of Comb (disjoint teeth, each with towns inside and outside the handle, an odd number
// of at least three), so it holds for every round trip whatever the support; those the support
// violates by more than tolerance come back, the most violated first, at most `most`.
// poll(work) is called as the work goes and ends the search when it returns true.
std::vector<Comb> CombsAroundHandles(int n, const std::vector<SupportRoad>& roads,
                                     const std::vector<std::vector<int>>& handles,
                                     const std::vector<std::vector<int>>& sets, double tolerance,
                                     std::size_t most,
                                     const std::function<bool(std::uint64_t)>& poll);

// The groups of at least three towns joined by roads of the support with x clearly between 0
// and 1: the handles of the blossoms that the support's odd cycles of fractional roads call for.
std::vector<std::vector<int>> FractionalComponents(int n, const std::vector<SupportRoad>& roads);

}  // namespace salesman::detail
