#include <algorithm>
#include <limits>

#include "OneTreeBound.h"

namespace salesman::detail {
namespace {

constexpr char kFree = RoadStates::kFree;
constexpr char kOut = RoadStates::kOut;

}  // namespace

// Leaves out for good every road that cannot be in a round trip of total upperBound or less:
// putting road i-j into the root 1-tree, in place of the dearest tree road on the path
// between i and j (for town 0: in place of its dearer road), raises the bound by the
// difference, and the bound with the road would pass upperBound. Every search later looks
// for totals of upperBound or less, so the roads are never needed; the children's 1-trees
// lose those cheap alternatives.
void OneTreeBound::Eliminate(std::int64_t upperBound) {
    Tree tree;
    OneTree(pi_, tree);
    if (!tree.feasible || tree.degree.empty()) return;
    auto w = [&](int i, int j) { return weights_.W(i, j) + pi_[Idx(i)] + pi_[Idx(j)]; };
    const double room = static_cast<double>(upperBound) + Slack(upperBound) - tree.value;
    std::vector<std::vector<int>> adjacent(Idx(n_));
    for (int v = 2; v < n_; ++v) {
        adjacent[Idx(v)].push_back(tree.parent[Idx(v)]);
        adjacent[Idx(tree.parent[Idx(v)])].push_back(v);
    }
    std::vector<double> dearest(Idx(n_));
    std::vector<int> stack;
    std::vector<int> previous(Idx(n_));
    for (int source = 1; source < n_; ++source) {
        // The dearest tree road on the path from source to every other town.
        std::fill(previous.begin(), previous.end(), -1);
        dearest[Idx(source)] = -std::numeric_limits<double>::infinity();
        previous[Idx(source)] = source;
        stack.assign(1, source);
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            for (const int u : adjacent[Idx(t)]) {
                if (previous[Idx(u)] >= 0) continue;
                previous[Idx(u)] = t;
                dearest[Idx(u)] = std::max(dearest[Idx(t)], w(t, u));
                stack.push_back(u);
            }
        }
        for (int v = source + 1; v < n_; ++v) {
            if (states_.At(source, v) != kFree || previous[Idx(v)] < 0) continue;
            if (w(source, v) - dearest[Idx(v)] > room) states_.Set(source, v, kOut);
        }
    }
    const double dearer = std::max(w(0, tree.first), w(0, tree.second));
    for (int v = 1; v < n_; ++v) {
        if (v == tree.first || v == tree.second || states_.At(0, v) != kFree) continue;
        if (w(0, v) - dearer > room) states_.Set(0, v, kOut);
    }
    // The roads left, for the sparse Prim, once they are few enough to pay off.
    std::size_t left = 0;
    for (const char st : states_.All()) left += st != kOut ? 1 : 0;
    if (left * 4 > Idx(n_) * Idx(n_)) return;
    roads_.assign(Idx(n_), {});
    for (int i = 0; i < n_; ++i) {
        for (int j = 0; j < n_; ++j) {
            if (states_.At(i, j) != kOut) roads_[Idx(i)].push_back(j);
        }
    }
}

}  // namespace salesman::detail
