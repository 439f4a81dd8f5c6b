#include "OneTree.h"

#include <algorithm>
#include <limits>

namespace salesman::detail {
namespace {

constexpr char kFree = RoadStates::kFree;
constexpr char kFixed = RoadStates::kFixed;
constexpr char kOut = RoadStates::kOut;

// A fixed road counts as cheaper than any other, so that all of them enter the tree (they form
// paths, never a cycle).
constexpr double kFixedBonus = 1e18;

// The place of the least of the keys (size > 0), the first of equal ones: the least found in a
// loop without branches (which the compiler turns into vector instructions), then its place.
inline std::size_t LeastAt(const double* keys, std::size_t size) {
    double least[4] = {keys[0], keys[0], keys[0], keys[0]};
    std::size_t k = 0;
    for (; k + 4 <= size; k += 4) {
        for (std::size_t j = 0; j < 4; ++j) {
            least[j] = keys[k + j] < least[j] ? keys[k + j] : least[j];
        }
    }
    for (; k < size; ++k) least[0] = keys[k] < least[0] ? keys[k] : least[0];
    const double value = std::min(std::min(least[0], least[1]), std::min(least[2], least[3]));
    return static_cast<std::size_t>(std::find(keys, keys + size, value) - keys);
}

}  // namespace

void TreeRoadList(const Tree& tree, std::vector<std::pair<int, int>>& roads) {
    roads.clear();
    for (std::size_t v = 2; v < tree.parent.size(); ++v) {
        roads.emplace_back(static_cast<int>(v), tree.parent[v]);
    }
    roads.emplace_back(0, tree.first);
    roads.emplace_back(0, tree.second);
}

OneTreeBuilder::OneTreeBuilder(int n) : n_(n), key_(Idx(n)), from_(Idx(n)), place_(Idx(n), -1) {}

// Prim over the roads left after Eliminate (towns 1..n-1): each new town updates only its
// own roads, the nearest town is found by a scan of the keys; false when the roads do not
// join all towns.
bool OneTreeBuilder::SparseTree(const std::vector<double>& pi, const std::vector<double>& weight,
                                const RoadStates& states,
                                const std::vector<std::vector<int>>& roads, Tree& tree,
                                double& total) {
    auto W = [&](int i, int j) { return weight[Idx(i) * Idx(n_) + Idx(j)]; };
    // The towns not yet in the tree and their keys side by side, so that the scan for the
    // nearest reads one array; place_ tells where a town stands (-1 once in the tree).
    const double inf = std::numeric_limits<double>::infinity();
    rest_.clear();
    restKey_.clear();
    for (int v = 2; v < n_; ++v) {
        place_[Idx(v)] = static_cast<int>(rest_.size());
        rest_.push_back(v);
        restKey_.push_back(inf);
    }
    // Raw pointers in locals, as in the dense Prim below.
    const double* const penalty = pi.data();
    int* const from = from_.data();
    int* const place = place_.data();
    int* const rest = rest_.data();
    double* const restKey = restKey_.data();
    std::size_t restSize = rest_.size();
    int last = 1;
    while (restSize > 0) {
        const double pl = penalty[last];
        const char* st = states.Row(last);
        const double* row = &weight[Idx(last) * Idx(n_)];
        for (const int v : roads[Idx(last)]) {
            const int at = v < 2 ? -1 : place[v];
            if (at < 0 || st[v] == kOut) continue;
            double w = row[v] + pl + penalty[v];
            if (st[v] == kFixed) w -= kFixedBonus;
            if (w < restKey[at]) {
                restKey[at] = w;
                from[v] = last;
            }
        }
        const std::size_t pickAt = LeastAt(restKey, restSize);
        if (restKey[pickAt] == inf) return false;
        const int pick = rest[pickAt];
        --restSize;
        rest[pickAt] = rest[restSize];
        restKey[pickAt] = restKey[restSize];
        place[rest[pickAt]] = static_cast<int>(pickAt);
        place[pick] = -1;
        const int parent = from[pick];
        total += W(parent, pick) + penalty[parent] + penalty[pick];
        tree.parent[Idx(pick)] = parent;
        ++tree.degree[Idx(pick)];
        ++tree.degree[Idx(parent)];
        last = pick;
    }
    return true;
}

void OneTreeBuilder::Build(const std::vector<double>& pi, const std::vector<double>& weight,
                           double offset, const RoadStates& states,
                           const std::vector<std::vector<int>>& roads, Tree& tree) {
    auto W = [&](int i, int j) { return weight[Idx(i) * Idx(n_) + Idx(j)]; };
    tree.feasible = false;
    tree.degree.assign(Idx(n_), 0);
    tree.parent.assign(Idx(n_), -1);
    const double inf = std::numeric_limits<double>::infinity();
    double total = 0.0;
    if (n_ >= 3 && !roads.empty()) {
        if (!SparseTree(pi, weight, states, roads, tree, total)) return;
    } else if (n_ >= 3) {
        // Prim over every road (before elimination): one scan that updates the keys and picks
        // the least together, a quarter less time than the sparse Prim over lists of every
        // road (kroB150, whose root spends its steps here), and the same trees.
        rest_.clear();
        for (int v = 2; v < n_; ++v) {
            rest_.push_back(v);
            key_[Idx(v)] = inf;
        }
        // Raw pointers in locals: through the vectors the compiler reloads their data on every
        // step of the inner loop, which is most of the search's time.
        const double* const penalty = pi.data();
        double* const key = key_.data();
        int* const from = from_.data();
        int* const rest = rest_.data();
        std::size_t restSize = rest_.size();
        int last = 1;
        while (restSize > 0) {
            const double pl = penalty[last];
            const double* row = &weight[Idx(last) * Idx(n_)];
            const char* st = states.Row(last);
            std::size_t pickAt = 0;
            double pickKey = inf;
            for (std::size_t k = 0; k < restSize; ++k) {
                const int v = rest[k];
                const char s = st[v];
                if (s != kOut) {
                    double w = row[v] + pl + penalty[v];
                    if (s == kFixed) w -= kFixedBonus;
                    if (w < key[v]) {
                        key[v] = w;
                        from[v] = last;
                    }
                }
                if (key[v] < pickKey) {
                    pickKey = key[v];
                    pickAt = k;
                }
            }
            if (pickKey == inf) return;
            const int pick = rest[pickAt];
            rest[pickAt] = rest[--restSize];
            const int parent = from[pick];
            total += W(parent, pick) + penalty[parent] + penalty[pick];
            tree.parent[Idx(pick)] = parent;
            ++tree.degree[Idx(pick)];
            ++tree.degree[Idx(parent)];
            last = pick;
        }
    }
    // Town 0: its fixed roads, then the cheapest free ones.
    int chosen[2] = {-1, -1};
    int count = 0;
    for (int k = 0; k < states.FixedCount(0); ++k) chosen[count++] = states.FixedNeighbour(0, k);
    while (count < 2) {
        int best = -1;
        double bestW = inf;
        for (int v = 1; v < n_; ++v) {
            if (states.At(0, v) != kFree || v == chosen[0]) continue;
            const double w = W(0, v) + pi[Idx(v)];
            if (w < bestW) {
                bestW = w;
                best = v;
            }
        }
        if (best < 0) return;
        chosen[count++] = best;
    }
    if (n_ == 2 && chosen[0] == chosen[1]) return;
    for (const int v : chosen) {
        total += W(0, v) + pi[0] + pi[Idx(v)];
        ++tree.degree[Idx(v)];
    }
    tree.degree[0] = 2;
    tree.first = chosen[0];
    tree.second = chosen[1];
    double sumPi = 0.0;
    for (int i = 0; i < n_; ++i) sumPi += pi[Idx(i)];
    tree.value = total - 2.0 * sumPi - offset;
    tree.feasible = true;
}

}  // namespace salesman::detail
