#include "OneWayCombs.h"

#include <algorithm>
#include <utility>

#include "Blossoms.h"
#include "SearchCore.h"

namespace salesman::detail {
namespace {

// A set of towns with their twins, ascending.
std::vector<int> WithTwins(const std::vector<int>& set, int towns) {
    std::vector<int> lifted(set);
    for (const int v : set) lifted.push_back(v + towns);
    return lifted;
}

// The comb on the twin table; false when its teeth share a town.
bool Lift(const Comb& comb, int towns, Comb& lifted) {
    std::vector<char> taken(Idx(towns), 0);
    lifted.handle = WithTwins(comb.handle, towns);
    lifted.limit = comb.limit + static_cast<int>(comb.handle.size());
    lifted.teeth.clear();
    for (const std::vector<int>& tooth : comb.teeth) {
        for (const int v : tooth) {
            if (taken[Idx(v)] != 0) return false;
            taken[Idx(v)] = 1;
        }
        lifted.teeth.push_back(WithTwins(tooth, towns));
        lifted.limit += static_cast<int>(tooth.size());
    }
    std::sort(lifted.teeth.begin(), lifted.teeth.end());
    return true;
}

}  // namespace

std::vector<Comb> OneWayCombs(int towns, const std::vector<SupportRoad>& support, bool root,
                              double tolerance, std::size_t most,
                              const std::function<bool(std::uint64_t)>& poll) {
    // The folded support, as a matrix and as a list.
    std::vector<double> dense(Idx(towns) * Idx(towns), 0.0);
    for (const SupportRoad& road : support) {
        int town = road.a;
        int twin = road.b;
        if (town >= towns) std::swap(town, twin);
        if (town >= towns || twin < towns) continue;  // not a road of the one-way table
        const int from = twin - towns;
        if (from == town) continue;  // the twin road
        dense[Idx(from) * Idx(towns) + Idx(town)] += road.x;
        dense[Idx(town) * Idx(towns) + Idx(from)] += road.x;
    }
    std::vector<SupportRoad> folded;
    for (int a = 0; a < towns; ++a) {
        for (int b = a + 1; b < towns; ++b) {
            const double x = dense[Idx(a) * Idx(towns) + Idx(b)];
            if (x > 1e-9) folded.push_back({a, b, x});
        }
    }
    std::vector<Comb> found;
    if (root) {
        found = ViolatedBlossoms(towns, folded, tolerance, most, poll);
        for (Comb& comb : ViolatedCombsOfWholePaths(towns, folded, tolerance, most, poll)) {
            found.push_back(std::move(comb));
        }
    }
    for (Comb& comb : FindBrokenBlossoms(dense, folded, towns)) found.push_back(std::move(comb));
    // The odd cuts take a Gomory-Hu tree of the towns each round: below the root they cost more
    // than the nodes they save (ftv170: 148 nodes and 6.1 cpu s with them, 159 and 5.0 without).
    if (root) {
        for (Comb& comb : FindCombsByOddCuts(dense, folded, towns))
            found.push_back(std::move(comb));
    }
    std::vector<Comb> lifted;
    for (const Comb& comb : found) {
        Comb twin;
        if (Lift(comb, towns, twin)) lifted.push_back(std::move(twin));
    }
    return lifted;
}

}  // namespace salesman::detail
