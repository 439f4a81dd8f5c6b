/*
 * Finds a least cut by repeated blocking flows. MinCut alternates Levels, which labels towns
 * breadth-first over arcs with capacity left, with Push, which sends flow from each level to the
 * next, until t gets no label.
 */
#include "FlowNetwork.h"

#include <algorithm>
#include <limits>

#include "SearchCore.h"

namespace salesman::detail {
namespace {

constexpr double kEpsilon = 1e-9;  // residual capacity that counts as none

}  // namespace

FlowNetwork::FlowNetwork(int n) : first_(Idx(n), -1), level_(Idx(n)), next_(Idx(n)) {}

void FlowNetwork::AddRoad(int a, int b, double capacity) {
    // The two arcs must be appended together: the first lands on an even index, so index ^ 1 leads
    // from either to its partner.
    arcs_.push_back({b, first_[Idx(a)], capacity, 0.0});
    first_[Idx(a)] = static_cast<int>(arcs_.size()) - 1;
    arcs_.push_back({a, first_[Idx(b)], capacity, 0.0});
    first_[Idx(b)] = static_cast<int>(arcs_.size()) - 1;
}

// s and t must differ, or Push would return its infinite limit each time and the loop would not
// end.
double FlowNetwork::MinCut(int s, int t, std::vector<char>& side) {
    for (Arc& arc : arcs_) arc.flow = 0.0;
    double total = 0.0;
    while (Levels(s, t)) {
        // Push moves these cursors past spent arcs, which holds only for the current levels.
        next_ = first_;
        while (true) {
            const double pushed = Push(s, t, std::numeric_limits<double>::infinity());
            if (pushed <= 0.0) break;
            total += pushed;
        }
    }
    side.assign(level_.size(), 0);
    // The last Levels call missed t, so its labels mark what s still reaches.
    for (std::size_t v = 0; v < level_.size(); ++v) side[v] = level_[v] >= 0 ? 1 : 0;
    return total;
}

double FlowNetwork::Residual(int arc) const {
    // Pushing 0.4 over a road of capacity 1 leaves 0.6 that way and 1.4 back.
    return arcs_[Idx(arc)].capacity - arcs_[Idx(arc)].flow;
}

bool FlowNetwork::Levels(int s, int t) {
    std::fill(level_.begin(), level_.end(), -1);
    level_[Idx(s)] = 0;
    queue_.assign(1, s);
    for (std::size_t head = 0; head < queue_.size(); ++head) {
        const int u = queue_[head];
        for (int arc = first_[Idx(u)]; arc >= 0; arc = arcs_[Idx(arc)].next) {
            const int v = arcs_[Idx(arc)].to;
            if (level_[Idx(v)] < 0 && Residual(arc) > kEpsilon) {
                level_[Idx(v)] = level_[Idx(u)] + 1;
                queue_.push_back(v);
            }
        }
    }
    return level_[Idx(t)] >= 0;
}

double FlowNetwork::Push(int u, int t, double limit) {
    if (u == t) return limit;
    // The reference advances next_ itself, so later pushes skip dead arcs; a successful arc stays
    // current.
    for (int& arc = next_[Idx(u)]; arc >= 0; arc = arcs_[Idx(arc)].next) {
        const int v = arcs_[Idx(arc)].to;
        if (level_[Idx(v)] != level_[Idx(u)] + 1 || Residual(arc) <= kEpsilon) continue;
        const double pushed = Push(v, t, std::min(limit, Residual(arc)));
        if (pushed > 0.0) {
            arcs_[Idx(arc)].flow += pushed;
            arcs_[Idx(arc ^ 1)].flow -= pushed;
            return pushed;
        }
    }
    return 0.0;
}

}  // namespace salesman::detail
