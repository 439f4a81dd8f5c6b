#include "LinKernighan.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numeric>

namespace salesman::detail {
namespace {

// Candidate towns looked at from the loose end of a chain.
constexpr int kNeighbours = 8;
// Most choices a level of a chain tries.
constexpr int kMostBreadth = 5;
// Longest stretch a kick moves: kicks stay local, so that the moves after them stay cheap.
constexpr int kKickStretch = 100;

// A fixed sequence of pseudo-random numbers (splitmix64), the same on every platform.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int RandomBelow(std::uint64_t& state, int bound) {
    return static_cast<int>(NextRandom(state) % static_cast<std::uint64_t>(bound));
}

}  // namespace

LinKernighan::LinKernighan(const Costs& costs, SearchContext& context, ChainReach chains)
    : costs_(costs), chains_(chains), n_(costs.n) {
    k_ = std::min(kNeighbours, n_ - 1);
    neighbours_.resize(Idx(n_) * Idx(k_));
    neighbourCosts_.resize(Idx(n_) * Idx(k_));
    // The towns of a minimum spanning tree, in the order they joined it, and their parents.
    std::vector<int> order;
    std::vector<int> parent(Idx(n_), 0);
    {
        std::vector<std::int64_t> reach(Idx(n_), 0);
        std::vector<char> in(Idx(n_), 0);
        order.push_back(0);
        in[0] = 1;
        for (int j = 1; j < n_; ++j) reach[Idx(j)] = C(0, j);
        for (int step = 1; step < n_; ++step) {
            if (context.Poll(static_cast<std::uint64_t>(n_))) return;
            int next = -1;
            for (int j = 0; j < n_; ++j) {
                if (in[Idx(j)] == 0 && (next < 0 || reach[Idx(j)] < reach[Idx(next)])) next = j;
            }
            in[Idx(next)] = 1;
            order.push_back(next);
            for (int j = 0; j < n_; ++j) {
                if (in[Idx(j)] == 0 && C(next, j) < reach[Idx(j)]) {
                    reach[Idx(j)] = C(next, j);
                    parent[Idx(j)] = next;
                }
            }
        }
    }
    // The nearness of a road i-j: its length less the longest road on the tree's path from i
    // to j, which is 0 for the tree's own roads and small for the roads an optimal round trip
    // mostly takes, clusters or not; nearest lengths alone miss the roads between clusters.
    std::vector<std::int64_t> longest(Idx(n_), 0);
    std::vector<std::int64_t> nearness(Idx(n_), 0);
    std::vector<int> onPath(Idx(n_), 0);
    std::vector<int> towns;
    for (int i = 0; i < n_; ++i) {
        if (context.Poll(8 * static_cast<std::uint64_t>(n_))) return;
        // Longest road on the path from i to every town, parents before children.
        longest[Idx(i)] = std::numeric_limits<std::int64_t>::min();
        for (int t = i; t != 0; t = parent[Idx(t)]) {
            const int up = parent[Idx(t)];
            longest[Idx(up)] = std::max(longest[Idx(t)], C(t, up));
            onPath[Idx(up)] = i + 1;
        }
        // Every other town hangs off a town on that path or off one met earlier in the order.
        for (const int t : order) {
            if (t == i || onPath[Idx(t)] == i + 1) continue;
            longest[Idx(t)] = std::max(longest[Idx(parent[Idx(t)])], C(t, parent[Idx(t)]));
        }
        towns.resize(Idx(n_));
        std::iota(towns.begin(), towns.end(), 0);
        towns.erase(towns.begin() + i);
        for (const int j : towns) nearness[Idx(j)] = C(i, j) - longest[Idx(j)];
        std::partial_sort(towns.begin(), towns.begin() + k_, towns.end(), [&](int a, int b) {
            if (nearness[Idx(a)] != nearness[Idx(b)]) return nearness[Idx(a)] < nearness[Idx(b)];
            if (C(i, a) != C(i, b)) return C(i, a) < C(i, b);
            return a < b;
        });
        // The chains look at them shortest first, and stop at the first too long.
        std::sort(towns.begin(), towns.begin() + k_,
                  [&](int a, int b) { return C(i, a) < C(i, b) || (C(i, a) == C(i, b) && a < b); });
        for (int k = 0; k < k_; ++k) {
            const int j = towns[Idx(k)];
            neighbours_[Idx(i) * Idx(k_) + Idx(k)] = j;
            neighbourCosts_[Idx(i) * Idx(k_) + Idx(k)] = C(i, j);
        }
    }
    pos_.resize(Idx(n_));
    active_.assign(Idx(n_), 0);
    queue_.assign(Idx(n_), 0);
    ready_ = true;
}

void LinKernighan::Load(const std::vector<int>& tour) {
    tour_ = tour;
    for (int p = 0; p < n_; ++p) pos_[Idx(tour_[Idx(p)])] = p;
}

void LinKernighan::Activate(int t) {
    if (active_[Idx(t)] != 0) return;
    active_[Idx(t)] = 1;
    queue_[(head_ + queued_) % Idx(n_)] = t;
    ++queued_;
}

void LinKernighan::Drain(SearchContext& context) {
    while (queued_ > 0) {
        const int t = queue_[head_];
        head_ = (head_ + 1) % Idx(n_);
        --queued_;
        active_[Idx(t)] = 0;
        ImproveFrom(t);
        const std::uint64_t work = work_;
        work_ = 0;
        if (context.Poll(work)) return;
    }
}

void LinKernighan::Improve(std::vector<int>& tour, SearchContext& context) {
    if (!ready_) return;
    Load(tour);
    for (const int t : tour_) Activate(t);
    Drain(context);
    tour = tour_;
}

void LinKernighan::Kick(std::vector<int>& tour, SearchContext& context, int kicks, int patience) {
    ties_.clear();
    if (!ready_) return;
    Improve(tour, context);
    gained_ = 0;
    if (n_ < 8) return;
    std::int64_t bestCost = TourCost(costs_, tour);
    CountTie();
    std::uint64_t random = 12345;
    int fruitless = 0;  // kicks in a row that found nothing shorter
    for (int kick = 0; kick < kicks && !context.Stopped(); ++kick) {
        if (patience > 0 && fruitless == patience) break;
        const std::int64_t kicked = DoubleBridge(random);
        Drain(context);
        // A chain never lengthens the tour, so the kick's change less the chains' gains is
        // the tour's change; the sum is bounded by the tour totals, far from overflow.
        const std::int64_t cost = bestCost + kicked - gained_;
        gained_ = 0;
        if (cost < bestCost) ties_.clear();
        if (cost <= bestCost) CountTie();
        ++fruitless;
        if (cost < bestCost) {
            fruitless = 0;
            bestCost = cost;
            tour = tour_;
        } else {
            Load(tour);  // back to the best round trip
        }
        while (queued_ > 0) {  // a stop may leave towns queued
            active_[Idx(queue_[head_])] = 0;
            head_ = (head_ + 1) % Idx(n_);
            --queued_;
        }
    }
}

void LinKernighan::CountTie() {
    if (ties_.size() >= kTiesCounted) return;
    // A sum over the roads of a mix of each road's ends: the same for the same roads in any
    // order. Two round trips that differ and hash alike are merely counted once.
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < tour_.size(); ++i) {
        const auto a = static_cast<std::uint64_t>(static_cast<unsigned>(tour_[i]));
        const auto b =
            static_cast<std::uint64_t>(static_cast<unsigned>(tour_[(i + 1) % tour_.size()]));
        std::uint64_t road = std::min(a, b) << 32U | std::max(a, b);
        road *= 0x9E3779B97F4A7C15U;
        road ^= road >> 29U;
        road *= 0xBF58476D1CE4E5B9U;
        hash += road ^ (road >> 32U);
    }
    if (std::find(ties_.begin(), ties_.end(), hash) == ties_.end()) ties_.push_back(hash);
}

bool LinKernighan::Added(int a, int b) const {
    return std::any_of(added_.begin(), added_.end(), [&](const Road& r) {
        return (r.a == a && r.b == b) || (r.a == b && r.b == a);
    });
}

bool LinKernighan::Removed(int a, int b) const {
    return std::any_of(removed_.begin(), removed_.end(), [&](const Road& r) {
        return (r.a == a && r.b == b) || (r.a == b && r.b == a);
    });
}

bool LinKernighan::ImproveFrom(int t1) {
    for (const int t2 : {Next(t1), Prev(t1)}) {
        steps_.clear();
        added_.clear();
        removed_.assign(1, Road{t1, t2});
        bestGain_ = 0;
        bestSteps_ = 0;
        Chain(t1, t2, C(t1, t2), 0);
        if (bestGain_ > 0) {
            while (steps_.size() > bestSteps_) {
                const Step& s = steps_.back();
                Move(s.t1, s.t4, s.t2, s.t3);
                steps_.pop_back();
            }
            for (const Step& s : steps_) {
                Activate(s.t1);
                Activate(s.t2);
                Activate(s.t3);
                Activate(s.t4);
            }
            gained_ += bestGain_;
            return true;
        }
    }
    return false;
}

// The chain's loose end is t2, next to t1; gain is what the roads taken out so far outweigh
// the roads put in, the road t1-t2 counted as out.
void LinKernighan::Chain(int t1, int t2, std::int64_t gain, int depth) {
    const bool forward = Next(t1) == t2;
    constexpr int kLevels = static_cast<int>(std::size(ChainReach{}.breadth));
    const int breadth = std::min(depth < kLevels ? chains_.breadth[depth] : 1, kMostBreadth);
    Candidate best[kMostBreadth];
    int count = 0;
    const int* nearest = &neighbours_[Idx(t2) * Idx(k_)];
    const std::int64_t* nearestCost = &neighbourCosts_[Idx(t2) * Idx(k_)];
    for (int k = 0; k < k_; ++k) {
        const int t3 = nearest[k];
        const std::int64_t g1 = gain - nearestCost[k];
        if (g1 <= 0) break;  // the shortest roads come first: no later one can do better
        ++work_;
        if (t3 == t1) continue;
        // The road out at t3 that keeps one tour: on the side of t3 facing t2's old road.
        const int t4 = forward ? Prev(t3) : Next(t3);
        if (t4 == t2) continue;
        const std::int64_t g2 = g1 + C(t3, t4);
        if (count == breadth && g2 <= best[breadth - 1].gain) continue;  // not among the best
        if (Removed(t2, t3) || Added(t3, t4)) continue;
        // Keep the best few, in descending gain; equal gains in the order met.
        int at = count < breadth ? count++ : breadth - 1;
        while (at > 0 && best[at - 1].gain < g2) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = Candidate{g2, t3, t4};
    }
    const bool last = depth + 1 >= chains_.depth;
    for (int i = 0; i < count; ++i) {
        const Candidate c = best[i];
        const std::int64_t closed = c.gain - C(c.t4, t1);
        // At the last level a move that closes no better is never needed: leave it unmade.
        if (last && closed <= bestGain_) {
            if (bestGain_ > 0) return;
            continue;
        }
        Move(t1, t2, c.t4, c.t3);
        steps_.push_back(Step{t1, t2, c.t4, c.t3});
        added_.push_back(Road{t2, c.t3});
        removed_.push_back(Road{c.t3, c.t4});
        if (closed > bestGain_) {
            bestGain_ = closed;
            bestSteps_ = steps_.size();
        }
        if (!last) Chain(t1, c.t4, c.gain, depth + 1);
        if (bestGain_ > 0) return;
        Move(t1, c.t4, t2, c.t3);
        steps_.pop_back();
        added_.pop_back();
        removed_.pop_back();
    }
}

void LinKernighan::Move(int a, int b, int c, int d) {
    if (Next(a) == b) {
        Reverse(pos_[Idx(b)], pos_[Idx(c)]);
    } else {
        Reverse(pos_[Idx(a)], pos_[Idx(d)]);
    }
}

void LinKernighan::Reverse(int i, int j) {
    int length = (j - i + n_) % n_ + 1;
    if (2 * length > n_) {
        // The rest of the tour reversed is the same round trip, read the other way.
        const int from = j + 1 == n_ ? 0 : j + 1;
        j = i == 0 ? n_ - 1 : i - 1;
        i = from;
        length = n_ - length;
    }
    work_ += static_cast<std::uint64_t>(length);
    for (int k = 0; k < length / 2; ++k) {
        const int a = tour_[Idx(i)];
        const int b = tour_[Idx(j)];
        tour_[Idx(i)] = b;
        tour_[Idx(j)] = a;
        pos_[Idx(b)] = i;
        pos_[Idx(a)] = j;
        i = i + 1 == n_ ? 0 : i + 1;
        j = j == 0 ? n_ - 1 : j - 1;
    }
}

std::int64_t LinKernighan::DoubleBridge(std::uint64_t& random) {
    // a [b1 .. b2] [c1 .. c2] [d1 .. d2] e becomes a [d1 .. d2] [c1 .. c2] [b1 .. b2] e: all
    // four roads change and no stretch turns, a move the chains cannot undo alone. The
    // stretches are short and start at a random town, so that the chains after the kick stay
    // near it and cost little.
    const int most = std::max(1, std::min(kKickStretch, (n_ - 1) / 3));
    int cut[3];
    cut[0] = 1 + RandomBelow(random, most);
    cut[1] = cut[0] + 1 + RandomBelow(random, most);
    cut[2] = cut[1] + 1 + RandomBelow(random, most);
    const int start = RandomBelow(random, n_);
    auto at = [&](int offset) { return tour_[Idx((start + offset) % n_)]; };
    const int a = at(0);
    const int b1 = at(1);
    const int b2 = at(cut[0]);
    const int c1 = at(cut[0] + 1);
    const int c2 = at(cut[1]);
    const int d1 = at(cut[1] + 1);
    const int d2 = at(cut[2]);
    const int e = at(cut[2] + 1);
    const std::int64_t change =
        C(a, d1) + C(d2, c1) + C(c2, b1) + C(b2, e) - C(a, b1) - C(b2, c1) - C(c2, d1) - C(d2, e);
    std::vector<int>& moved = kickTowns_;
    moved.clear();
    for (int k = cut[1] + 1; k <= cut[2]; ++k) moved.push_back(at(k));
    for (int k = cut[0] + 1; k <= cut[1]; ++k) moved.push_back(at(k));
    for (int k = 1; k <= cut[0]; ++k) moved.push_back(at(k));
    for (int k = 0; k < cut[2]; ++k) {
        const int p = (start + 1 + k) % n_;
        tour_[Idx(p)] = moved[Idx(k)];
        pos_[Idx(moved[Idx(k)])] = p;
    }
    work_ += static_cast<std::uint64_t>(cut[2]);
    for (const int t : {a, b1, b2, c1, c2, d1, d2, e}) Activate(t);
    return change;
}

}  // namespace salesman::detail
