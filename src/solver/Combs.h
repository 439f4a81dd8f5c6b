#pragma once

#include <compare>
#include <cstddef>
#include <vector>

#include "SubtourCuts.h"

namespace salesman::detail {

// A comb inequality of symmetric round trips: a handle H of towns and an odd number k >= 3 of
// teeth, each a set of towns with some inside H and some outside. Every round trip uses at most
//     |H| + sum (|T| - 1) - (k + 1) / 2
// of the roads inside H and inside the teeth together (a road inside H and a tooth counts
// twice). Larger teeth never share a town; teeth of two towns (a blossom) may, as the limit
// holds for them all the same: the round trip enters and leaves H an even number of times.
struct Comb {
    std::vector<int> handle;              // ascending
    std::vector<std::vector<int>> teeth;  // each ascending, ascending among themselves
    int limit = 0;

    auto operator<=>(const Comb&) const = default;
};

// Calls f(a, b) for every road the comb counts: inside the handle, then inside each tooth (a
// road in both comes twice).
template <typename F>
void ForEachCountedRoad(const Comb& comb, F f) {
    auto inside = [&](const std::vector<int>& towns) {
        for (std::size_t a = 0; a < towns.size(); ++a) {
            for (std::size_t b = a + 1; b < towns.size(); ++b) f(towns[a], towns[b]);
        }
    };
    inside(comb.handle);
    for (const std::vector<int>& tooth : comb.teeth) inside(tooth);
}

// The finders below take the fractional roads x (n * n, symmetric, each in [0, 1]) both as the
// matrix and as the list of its roads with x above 0 (each once, either way round), which the
// caller mostly has at hand: building it scans the whole matrix.
std::vector<SupportRoad> PositiveRoads(const std::vector<double>& x, int n);

// Blossoms that x breaks: every handle is a group of towns joined by roads with fractional x,
// its teeth the heaviest disjoint roads that leave it with x of one half or more.
std::vector<Comb> FindBrokenBlossoms(const std::vector<double>& x,
                                     const std::vector<SupportRoad>& roads, int n);

// Combs that x breaks, found through odd cuts (after Padberg and Rao) once the paths of whole
// roads (x near 1) are shrunk into single towns: every road between them gets the capacity
// min(x, 1 - x), and a town is odd when an odd number of its roads have x above one half. A set
// with an odd number of odd towns, taken as the handle with those roads as teeth, is a broken
// blossom of the shrunk towns when the capacity of its cut is below 1 and x keeps the degrees
// at two; the least such cut is among the minimum cuts between the pairs of towns that a
// Gomory-Hu tree joins (computed after Gusfield). Unshrunk, the blossom is a comb.
std::vector<Comb> FindCombsByOddCuts(const std::vector<double>& x,
                                     const std::vector<SupportRoad>& roads, int n);

}  // namespace salesman::detail
