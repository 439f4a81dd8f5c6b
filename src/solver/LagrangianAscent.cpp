#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "OneTreeBound.h"

namespace salesman::detail {

OneTreeBound::OneTreeBound(const Costs& costs, SearchContext& context)
    : costs_(costs),
      context_(context),
      n_(costs.n),
      states_(costs),
      weights_(costs, states_),
      builder_(n_),
      pi_(Idx(n_), 0.0) {}

// The minimum 1-tree for the penalties pi, under the weights of the multipliers in pi.
void OneTreeBound::OneTree(const std::vector<double>& pi, Tree& tree) {
    weights_.Use(pi);
    builder_.Build(pi, weights_.Weights(), weights_.Offset(), states_, roads_, tree);
}

bool OneTreeBound::Poll() {
    if (!context_.Poll(Idx(n_) * Idx(n_))) return false;
    interrupted_ = true;
    return true;
}

// Subgradient ascent on the penalties; stops early once the bound passes cutoff or the
// tree is a round trip. pi ends at the best penalties found.
Ascent OneTreeBound::Ascend(std::vector<double>& pi, double target, int iterations, double step,
                            std::int64_t cutoff) {
    Ascent best;
    best.bound = -std::numeric_limits<double>::infinity();
    std::vector<double> bestPi = pi;
    Tree tree;
    int stale = 0;
    const int patience = std::max(10, iterations / 10);
    for (int it = 0; it < iterations; ++it) {
        if (Poll()) break;
        OneTree(pi, tree);
        if (!tree.feasible) {
            best.feasible = false;
            return best;
        }
        best.feasible = true;
        if (tree.value > best.bound) {
            best.bound = tree.value;
            best.tree = tree;
            bestPi = pi;
            stale = 0;
        } else if (++stale >= patience) {
            step *= 0.5;
            stale = 0;
            if (step < 1e-4) break;
        }
        const double norm = Subgradient(tree, pi);
        if (norm == 0.0) {
            // The tree is a round trip, and every comb with a multiplier holds its limit
            // exactly: the best round trip under these roads.
            const std::int64_t total = RoundTripTotal(tree);
            if (weights_.Empty() || static_cast<double>(total) <= tree.value + Slack(total)) {
                best.tour = true;
                best.bound = tree.value;
                best.tree = tree;
                bestPi = pi;
            }
            break;
        }
        if (cutoff != std::numeric_limits<std::int64_t>::max() &&
            best.bound > static_cast<double>(cutoff) + Slack(cutoff)) {
            break;
        }
        const double gap = std::max(target - tree.value, 1e-3 * std::fabs(tree.value) + 1.0);
        MoveAlong(pi, step * gap / norm);
    }
    pi = bestPi;
    weights_.Use(pi);
    return best;
}

// The subgradient at the tree into subgradient_: degree minus two for every town, then for
// every comb the roads it counts minus its limit (none where that would take the
// multiplier below zero). Returns its squared length.
double OneTreeBound::Subgradient(const Tree& tree, const std::vector<double>& pi) {
    subgradient_.assign(pi.size(), 0.0);
    double norm = 0.0;
    for (int i = 0; i < n_; ++i) {
        const double g = tree.degree[Idx(i)] - 2;
        subgradient_[Idx(i)] = g;
        norm += g * g;
    }
    return weights_.Subgradient(tree, pi, subgradient_, norm);
}

// A step of length t along subgradient_; multipliers stay at zero or above.
void OneTreeBound::MoveAlong(std::vector<double>& pi, double t) const {
    for (std::size_t i = 0; i < pi.size(); ++i) pi[i] += t * subgradient_[i];
    for (std::size_t i = Idx(n_); i < pi.size(); ++i) pi[i] = std::max(0.0, pi[i]);
}

std::int64_t OneTreeBound::RoundTripTotal(const Tree& tree) const {
    std::int64_t total = costs_.At(0, tree.first) + costs_.At(0, tree.second);
    for (int v = 2; v < n_; ++v) total += costs_.At(v, tree.parent[Idx(v)]);
    return total;
}

// Raises the root bound further with combs taken into the Lagrangian: the multiplier of
// each adds to the weights of the roads it counts, and multiplier times limit comes off
// the bound, so the bound stays below every round trip. The combs are sought in the
// average of the last 1-trees, which draws near the fractional optimum that the penalties
// alone reach; those that end with a multiplier stay, and the nodes below move their
// multipliers with the penalties. Returns the bound reached; pi_ holds the penalties and
// multipliers at it.
double OneTreeBound::Tighten(std::int64_t upperBound, double rootBound) {
    const double squared = static_cast<double>(n_) * static_cast<double>(n_);
    const int iterations = static_cast<int>(std::min(4e8 / squared, 6000.0));
    if (iterations < 500) return rootBound;
    std::vector<double> pi = pi_;
    SeekCombs(pi, Target(upperBound - 1), iterations, 2.0, rootBound);
    // Only the combs with a multiplier at the best bound stay, and not those whose
    // multiplier is a tiny part of the largest: they add next to nothing to the bound but
    // cost at every node (on pr136 half of them, often with large handles).
    constexpr double kNegligible = 0.003;
    weights_.Keep(pi, kNegligible);
    pi_ = std::move(pi);
    Tree tree;
    OneTree(pi_, tree);
    return tree.feasible ? tree.value : rootBound;
}

// Subgradient steps on penalties and multipliers together, seeking new combs in the
// average of every 50 1-trees. pi ends at the best values found (zero for the combs found
// after them); returns the bound there.
double OneTreeBound::SeekCombs(std::vector<double>& pi, double target, int iterations, double step,
                               double bound) {
    constexpr int kWindow = 50;  // 1-trees averaged for each search for combs
    std::vector<double> average(Idx(n_) * Idx(n_), 0.0);
    std::set<Comb> known;
    pi.resize(Idx(n_) + weights_.Count(), 0.0);
    std::vector<double> bestPi = pi;
    double best = bound;
    int stale = 0;
    Tree tree;
    for (int it = 0; it < iterations && best < target - 1.0; ++it) {
        if (Poll()) break;
        OneTree(pi, tree);
        if (!tree.feasible) break;
        if (tree.value > best) {
            best = tree.value;
            bestPi = pi;
            stale = 0;
        } else if (++stale >= iterations / 30) {
            step *= 0.5;
            stale = 0;
            if (step < 1e-4) break;
        }
        TreeRoadList(tree, treeRoads_);
        for (const auto& [a, b] : treeRoads_) {
            average[Idx(a) * Idx(n_) + Idx(b)] += 1.0;
            average[Idx(b) * Idx(n_) + Idx(a)] += 1.0;
        }
        if ((it + 1) % kWindow == 0) {
            for (double& x : average) x /= kWindow;
            const std::vector<SupportRoad> roads = PositiveRoads(average, n_);
            for (Comb& comb : FindBrokenBlossoms(average, roads, n_)) {
                weights_.Add(std::move(comb), known, pi);
            }
            for (Comb& comb : FindCombsByOddCuts(average, roads, n_)) {
                weights_.Add(std::move(comb), known, pi);
            }
            std::fill(average.begin(), average.end(), 0.0);
        }
        const double norm = Subgradient(tree, pi);
        if (norm == 0.0) break;
        MoveAlong(pi, step * std::max(target - tree.value, 1.0) / norm);
    }
    bestPi.resize(pi.size(), 0.0);
    pi = bestPi;
    weights_.Use(pi);
    return best;
}

}  // namespace salesman::detail
