#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "CombWeights.h"
#include "OneTree.h"
#include "RoadStates.h"

namespace salesman::detail {

// What one subgradient ascent reached.
struct Ascent {
    bool feasible = false;
    bool tour = false;  // the best 1-tree is a round trip of its bound's total
    double bound = 0.0;
    Tree tree;  // at the best penalties
};

// The Held-Karp 1-tree bound of a symmetric search, raised by subgradient steps on town
// penalties (Volgenant and Jonker) and, at the root, by combs: the states of the roads that
// the branching changes, the weights, the builder of the trees and the roads left after
// elimination. Penalties and comb multipliers travel together in one vector pi: the n town
// penalties, then a multiplier per comb.
class OneTreeBound {
public:
    OneTreeBound(const Costs& costs, SearchContext& context);

    [[nodiscard]] RoadStates& States() { return states_; }
    // The penalties and multipliers reached at the root.
    [[nodiscard]] std::vector<double>& RootPi() { return pi_; }
    // A road's weight with the comb multipliers (no town penalties).
    [[nodiscard]] double W(int i, int j) const { return weights_.W(i, j); }
    // A stop or the end of the method's time came during an ascent: its results are partial,
    // and the search must end.
    [[nodiscard]] bool Interrupted() const { return interrupted_; }

    // The minimum 1-tree for the penalties pi, under the weights of the multipliers in pi.
    void OneTree(const std::vector<double>& pi, Tree& tree);
    // Subgradient ascent on pi; stops early once the bound passes cutoff or the tree is a
    // round trip. pi ends at the best penalties found.
    Ascent Ascend(std::vector<double>& pi, double target, int iterations, double step,
                  std::int64_t cutoff);
    // Raises the root bound (reached at RootPi) with combs; returns the bound reached.
    double Tighten(std::int64_t upperBound, double rootBound);
    // Leaves out for good the roads that no round trip of total upperBound or less can use.
    void Eliminate(std::int64_t upperBound);
    // Ends the comb weights' care for roads left out for good.
    void DropOutRoads() { weights_.DropOutRoads(); }
    // The total of a 1-tree that is a round trip.
    [[nodiscard]] std::int64_t RoundTripTotal(const Tree& tree) const;

    // How far a bound may pass a total by rounding alone.
    [[nodiscard]] static double Slack(std::int64_t limit) {
        return 1e-7 * std::max(1.0, std::fabs(static_cast<double>(limit)));
    }
    // The least whole total a bound allows.
    [[nodiscard]] static std::int64_t Ceil(double bound) {
        return static_cast<std::int64_t>(
            std::ceil(bound - Slack(static_cast<std::int64_t>(bound))));
    }
    // The value the subgradient steps aim at: one above the largest total still wanted.
    [[nodiscard]] static double Target(std::int64_t limit) {
        return limit >= kInf / 2 ? 0.0 : static_cast<double>(limit) + 1.0;
    }

private:
    // One 1-tree's work has been done: true once the search must end.
    bool Poll();
    double Subgradient(const Tree& tree, const std::vector<double>& pi);
    void MoveAlong(std::vector<double>& pi, double t) const;
    double SeekCombs(std::vector<double>& pi, double target, int iterations, double step,
                     double bound);

    const Costs& costs_;
    SearchContext& context_;
    int n_;
    RoadStates states_;
    CombWeights weights_;
    OneTreeBuilder builder_;
    std::vector<double> pi_;
    std::vector<std::vector<int>> roads_;  // per town, the roads left by Eliminate
    std::vector<double> subgradient_;
    std::vector<std::pair<int, int>> treeRoads_;  // of the 1-tree at hand
    bool interrupted_ = false;
};

}  // namespace salesman::detail
