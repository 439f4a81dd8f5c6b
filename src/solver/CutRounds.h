#pragma once

#include <vector>

#include "Combs.h"
#include "CutPool.h"
#include "SearchCore.h"
#include "SubtourCuts.h"

namespace salesman::detail {

class LinearProgrammeBound;

// Where rounds of cuts run: at the root; at a node near it, which gets every family of cuts the
// root gets (SearchPolicy::EveryFamilyAt); or at any other node.
enum class RoundsAt { kRoot, kNearRoot, kNode };

// The rounds of cuts between two solves of the branch and cut's programme: which families of
// cuts are sought when (the pool first, then the subtour inequalities, then blossoms and combs),
// which cuts leave for the pool, and when the rounds at the root have tailed off.
class CutRounds {
public:
    // Cuts violated by less are not worth a row.
    static constexpr double kTolerance = 1e-4;

    CutRounds(int n, SearchContext& context);

    // Drops cuts slack for several rounds, then adds the violated cuts of the pool, or else the
    // violated subtour inequalities and (at the root in the same round, below it only when
    // there are none) blossoms and combs, of every family at the root and near it; false when
    // the programme stays as it was.
    bool Separate(LinearProgrammeBound& programme, RoundsAt at);
    // Whether the rounds of cuts at the root have tailed off: the bound rose by less than a
    // small share over the last several (SearchPolicy::RootTailShare). The nodes have few rounds
    // anyway.
    [[nodiscard]] bool TailingOff(const std::vector<long double>& risen, bool root) const;

private:
    // Disjoint town sets whose subtour inequality the solution keeps tight, the smaller first,
    // each taken as one group and every other town alone: shrunk, they let blossoms grow into
    // combs with teeth of whole groups.
    [[nodiscard]] std::vector<std::vector<int>> TightGroups(
        const LinearProgrammeBound& programme) const;

    // Combs grown around the handles of the combs just found, of those in the programme, of the
    // subtour inequalities and of the groups of fractional roads, with teeth among the roads
    // crossing them and the sets of those cuts.
    [[nodiscard]] std::vector<Comb> GrownCombs(const LinearProgrammeBound& programme,
                                               const std::vector<SupportRoad>& support,
                                               const std::vector<Comb>& found) const;

    int n_;
    SearchContext& context_;
    CutPool pool_;  // cuts that left the programme
    // The solution as an n * n matrix for the comb finders, kept for its room.
    std::vector<double> dense_;
};

}  // namespace salesman::detail
