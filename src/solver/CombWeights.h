#pragma once

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "Combs.h"
#include "OneTree.h"
#include "RoadStates.h"

namespace salesman::detail {

// The combs taken into the 1-tree bound (Lagrangian): the multiplier of each adds to the
// weights of the roads it counts, and multiplier times limit comes off the bound, so that the
// bound stays below every round trip. The multipliers follow the town penalties in one vector
// pi: pi[n + k] is the multiplier of comb k.
class CombWeights {
public:
    CombWeights(const Costs& costs, const RoadStates& states);

    // Road lengths plus the multipliers of the combs counting them, row-major.
    [[nodiscard]] const std::vector<double>& Weights() const { return weight_; }
    [[nodiscard]] double W(int i, int j) const { return weight_[Idx(i) * Idx(n_) + Idx(j)]; }
    // Sum of multiplier times limit over the combs: what comes off the bound.
    [[nodiscard]] double Offset() const { return offset_; }
    [[nodiscard]] bool Empty() const { return cuts_.empty(); }
    [[nodiscard]] std::size_t Count() const { return cuts_.size(); }

    // Brings the weights to the multipliers in pi (after the town penalties).
    void Use(const std::vector<double>& pi);
    // Takes a comb into the bound with multiplier zero (appended to pi), unless it is known.
    void Add(Comb comb, std::set<Comb>& known, std::vector<double>& pi);
    // Keeps only the combs whose multiplier in pi is above share times the largest; pi loses
    // the others' multipliers, and the weights follow.
    void Keep(std::vector<double>& pi, double share);
    // Leaves the roads left out for good (missing, or dropped by elimination) out of the ones
    // whose weights follow the multipliers: they are never read again.
    void DropOutRoads();
    // The combs' part of the subgradient at the tree into subgradient (after the towns): for
    // every comb the roads it counts minus its limit, none where that would take the
    // multiplier below zero. Returns norm (the towns' squared length) plus its own.
    double Subgradient(const Tree& tree, const std::vector<double>& pi,
                       std::vector<double>& subgradient, double norm);

private:
    [[nodiscard]] std::size_t RoadIndex(int a, int b) const {
        return a < b ? Idx(a) * Idx(n_) + Idx(b) : Idx(b) * Idx(n_) + Idx(a);
    }
    void ListCutsOfRoads();
    void ListRoadsOf(std::size_t k);
    void SetWeights();
    void Pack();

    const Costs& costs_;
    const RoadStates& states_;
    int n_;
    std::vector<double> weight_;
    double offset_ = 0.0;
    std::vector<Comb> cuts_;           // the combs in the bound
    std::vector<double> multipliers_;  // theirs, as the weights hold them
    std::vector<std::pair<int, int>> treeRoads_;
    std::vector<int> counted_;                  // per cut, the roads of the tree it counts
    std::vector<std::vector<int>> cutsOfRoad_;  // per road (a < b), the cuts counting it
    std::vector<std::size_t> countedRoads_;     // roads (a < b) in play that cuts count
    // The same lists packed for SetWeights, which runs at every step of the ascent: per counted
    // road its place both ways in weight_ and its cuts' range in packedCuts_.
    struct PackedRoad {
        std::size_t road, mirror;
        std::size_t firstCut, endCut;
    };
    std::vector<PackedRoad> packedRoads_;
    std::vector<int> packedCuts_;
    bool packed_ = false;  // whether the packed lists follow the lists above
};

}  // namespace salesman::detail
