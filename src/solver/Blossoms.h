#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Combs.h"
#include "SubtourCuts.h"

namespace salesman::detail {

// Blossoms (combs whose teeth are single roads, which may share towns) that the support
// violates by more than tolerance, the most violated first. A blossom of handle H and odd set F
// of roads leaving H says
//     x(delta(H) \ F) + sum over F of (1 - x) >= 1,
// which every round trip keeps: it leaves H an even number of times. Exact (after Letchford,
// Reinelt and Theis): with every road weighted min(x, 1 - x), the least blossom is among the
// n - 1 cuts of a Gomory-Hu tree (computed after Gusfield), each with its best odd F; so when
// the support keeps every degree at two and none is returned, none is violated. At most `most`;
// poll(work) is called as the work goes and ends the search when it returns true.
std::vector<Comb> ViolatedBlossoms(int n, const std::vector<SupportRoad>& roads, double tolerance,
                                   std::size_t most,
                                   const std::function<bool(std::uint64_t)>& poll);

// Combs that the support violates by more than tolerance, found as the blossoms above once
// every path of whole roads (x at 1) is shrunk into a single town: unshrunk, a blossom of the
// shrunk towns is a comb whose teeth are the paths at either end of its roads, violated by as
// much. Those whose larger teeth would share towns are left out. At most `most`.
std::vector<Comb> ViolatedCombsOfWholePaths(int n, const std::vector<SupportRoad>& roads,
                                            double tolerance, std::size_t most,
                                            const std::function<bool(std::uint64_t)>& poll);

// The same with any partition of the towns into groups (members, every town in one), each
// shrunk into a single town. The combs are valid whatever the groups; they are violated by as
// much as their shrunk blossoms when every group is tight (its roads inside add up to one less
// than its towns), as a path of whole roads is.
std::vector<Comb> ViolatedCombsOfGroups(int n, const std::vector<SupportRoad>& roads,
                                        const std::vector<std::vector<int>>& members,
                                        double tolerance, std::size_t most,
                                        const std::function<bool(std::uint64_t)>& poll);

}  // namespace salesman::detail
