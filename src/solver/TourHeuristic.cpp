#include "TourHeuristic.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

#include "LinKernighan.h"

namespace salesman::detail {
namespace {

constexpr int kNeighbours = 10;
// One-way tables up to this many towns also start from the chains on both ways' lengths.
constexpr int kBothWaysMostTowns = 300;

// The local search of asymmetric tables, whose moves keep every stretch in its direction.
class LocalSearch {
public:
    // The nearest towns of every town; a stop on the way leaves the search unready.
    LocalSearch(const Costs& costs, SearchContext& context) : costs_(costs), n_(costs.n) {
        const int k = std::min(kNeighbours, n_ - 1);
        outNbr_.resize(static_cast<std::size_t>(n_));
        inNbr_.resize(static_cast<std::size_t>(n_));
        std::vector<int> order(static_cast<std::size_t>(n_));
        for (int i = 0; i < n_; ++i) {
            if (context.Poll(4 * static_cast<std::uint64_t>(n_))) return;
            order.resize(Idx(n_));
            std::iota(order.begin(), order.end(), 0);
            order.erase(order.begin() + i);
            std::partial_sort(order.begin(), order.begin() + k, order.end(),
                              [&](int a, int b) { return costs_.At(i, a) < costs_.At(i, b); });
            outNbr_[Idx(i)].assign(order.begin(), order.begin() + k);
            order.resize(Idx(n_));
            std::iota(order.begin(), order.end(), 0);
            order.erase(order.begin() + i);
            std::partial_sort(order.begin(), order.begin() + k, order.end(),
                              [&](int a, int b) { return costs_.At(a, i) < costs_.At(b, i); });
            inNbr_[Idx(i)].assign(order.begin(), order.begin() + k);
        }
        pos_.resize(static_cast<std::size_t>(n_));
        ready_ = true;
    }

    // Improves the round trip until no move helps, or the search must end (then it is left as
    // the last whole pass made it).
    void Improve(std::vector<int>& tour, SearchContext& context) {
        if (!ready_) return;
        tour_.swap(tour);
        Positions();
        bool improved = true;
        while (improved) {
            improved = false;
            if (context.Poll(static_cast<std::uint64_t>(n_) * kNeighbours * kNeighbours)) break;
            if (OrOpt()) improved = true;
            if (!improved && SegmentSwap()) improved = true;
        }
        tour_.swap(tour);
    }

private:
    // The town at position p, for p in [-n, 2n): one turn of the round trip either way.
    int At(int p) const { return tour_[Idx(Wrap(p))]; }
    // p in [-n, 2n) brought into [0, n) (every position and offset of the moves stays there).
    int Wrap(int p) const {
        if (p < 0) return p + n_;
        return p >= n_ ? p - n_ : p;
    }
    std::int64_t C(int a, int b) const { return costs_.At(a, b); }
    void Positions() {
        for (int p = 0; p < n_; ++p) pos_[Idx(tour_[Idx(p)])] = p;
    }

    // Exchanges two neighbouring stretches, directions kept (the 3-opt move that needs no
    // reversal): a a' .. b b' .. c c' becomes a b' .. c a' .. b c'.
    bool SegmentSwap() {
        bool any = false;
        for (int i = 0; i < n_; ++i) {
            const int a = At(i);
            const int a2 = At(i + 1);
            bool moved = false;
            for (const int b2 : outNbr_[Idx(a)]) {
                const std::int64_t g1 = C(a, a2) - C(a, b2);
                if (g1 <= 0) break;
                const int pb2 = Wrap(pos_[Idx(b2)] - i);  // offset of b' from a
                if (pb2 < 2) continue;                    // b' must follow a'
                const int b = At(i + pb2 - 1);
                for (const int c2 : outNbr_[Idx(b)]) {
                    const int pc2 = Wrap(pos_[Idx(c2)] - i);
                    if (pc2 <= pb2 && pc2 != 0) continue;  // c' must follow b' (c' = a allowed)
                    const int c = At(i + (pc2 == 0 ? n_ : pc2) - 1);
                    if (c == b) continue;
                    const std::int64_t gain = g1 + C(b, b2) - C(b, c2) + C(c, c2) - C(c, a2);
                    if (gain <= 0) continue;
                    const int end = pc2 == 0 ? n_ : pc2;
                    std::vector<int> next;
                    next.reserve(Idx(n_));
                    next.push_back(a);
                    for (int k = pb2; k < end; ++k) next.push_back(At(i + k));  // b' .. c
                    for (int k = 1; k < pb2; ++k) next.push_back(At(i + k));    // a' .. b
                    for (int k = end; k < n_; ++k) next.push_back(At(i + k));   // c' ..
                    tour_.swap(next);
                    Positions();
                    any = true;
                    moved = true;
                    break;
                }
                if (moved) break;
            }
        }
        return any;
    }

    // Moves a stretch of 1..3 towns, kept in its direction, between two other neighbours.
    bool OrOpt() {
        bool any = false;
        for (int len = 1; len <= 3 && len <= n_ - 2; ++len) {
            for (int i = 0; i < n_; ++i) {
                const int s = At(i);
                const int e = At(i + len - 1);
                const int p = At(i - 1);
                const int q = At(i + len);
                const std::int64_t removed = C(p, s) + C(e, q) - C(p, q);
                if (removed <= 0) continue;
                int bestA = -1;
                std::int64_t bestDelta = 0;
                auto consider = [&](int a) {
                    const int offset = Wrap(pos_[Idx(a)] - i);
                    if (offset < len || a == p) return;  // inside the stretch or no move
                    const int b = At(pos_[Idx(a)] + 1);
                    const std::int64_t delta = C(a, s) + C(e, b) - C(a, b) - removed;
                    if (delta < bestDelta) {
                        bestDelta = delta;
                        bestA = a;
                    }
                };
                for (const int a : inNbr_[Idx(s)]) consider(a);
                for (const int b : outNbr_[Idx(e)]) consider(At(pos_[Idx(b)] - 1));
                if (bestA < 0) continue;
                std::vector<int> moved;
                moved.reserve(Idx(len));
                std::vector<int> next;
                next.reserve(Idx(n_));
                for (int k = 0; k < len; ++k) moved.push_back(At(i + k));
                for (int k = 0; k < n_ - len; ++k) {
                    const int t = At(i + len + k);
                    next.push_back(t);
                    if (t == bestA) next.insert(next.end(), moved.begin(), moved.end());
                }
                tour_.swap(next);
                Positions();
                any = true;
            }
        }
        return any;
    }

    const Costs& costs_;
    int n_;
    std::vector<std::vector<int>> outNbr_;
    std::vector<std::vector<int>> inNbr_;
    std::vector<int> tour_;
    std::vector<int> pos_;
    bool ready_ = false;
};

std::vector<int> NearestNeighbour(const Costs& costs) {
    const int n = costs.n;
    std::vector<char> used(static_cast<std::size_t>(n), 0);
    std::vector<int> tour{0};
    used[0] = 1;
    int last = 0;
    for (int step = 1; step < n; ++step) {
        int next = -1;
        for (int j = 0; j < n; ++j) {
            if (used[static_cast<std::size_t>(j)] != 0) continue;
            if (next < 0 || costs.At(last, j) < costs.At(last, next)) next = j;
        }
        used[static_cast<std::size_t>(next)] = 1;
        tour.push_back(next);
        last = next;
    }
    return tour;
}

// The round trip as a result, turned to start at town 0.
TourResult Closed(const Costs& costs, std::vector<int> tour) {
    const auto zero = std::find(tour.begin(), tour.end(), 0);
    std::rotate(tour.begin(), zero, tour.end());
    TourResult result;
    result.total = TourCost(costs, tour);
    result.found = result.total < kInf;
    result.tour = std::move(tour);
    return result;
}

// Lin-Kernighan chains on the table of both ways' lengths added up, a symmetric table whose
// short round trips are short here too when the table is close to symmetric (as tables of
// places with slightly different ways back are); the round trip is read in both directions,
// improved by the one-way moves and taken when it is shorter. The one-way moves alone leave several
// percent on such tables, since they never turn a stretch. A kick a town: the chains come
// close on their own, and the one-way kicks follow.
void FromBothWays(const Costs& costs, SearchContext& context, LocalSearch& search,
                  std::vector<int>& best) {
    const int n = costs.n;
    Costs both;
    both.n = n;
    both.symmetric = true;
    both.c.assign(costs.c.size(), kInf);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i == j || !costs.Road(i, j) || !costs.Road(j, i)) continue;
            both.c[Idx(i) * Idx(n) + Idx(j)] = costs.At(i, j) + costs.At(j, i);
        }
    }
    std::vector<int> tour = best;
    LinKernighan chains(both, context);
    chains.Kick(tour, context, n);
    std::int64_t bestCost = TourCost(costs, best);
    for (int way = 0; way < 2; ++way) {
        if (way == 1) std::reverse(tour.begin(), tour.end());
        std::vector<int> improved = tour;
        search.Improve(improved, context);
        const std::int64_t cost = TourCost(costs, improved);
        if (cost < bestCost) {
            bestCost = cost;
            best.swap(improved);
        }
    }
}

}  // namespace

TourResult HeuristicTour(const Costs& costs, SearchContext& context, const TourEffort& effort) {
    return ImproveTour(costs, context, effort, NearestNeighbour(costs));
}

TourResult HeuristicTour(const Costs& costs, SearchContext& context, int kicks) {
    return HeuristicTour(costs, context, TourEffort{kicks});
}

TourResult ImproveTour(const Costs& costs, SearchContext& context, int kicks,
                       std::vector<int> start) {
    return ImproveTour(costs, context, TourEffort{kicks}, std::move(start));
}

TourResult ImproveTour(const Costs& costs, SearchContext& context, const TourEffort& effort,
                       std::vector<int> start) {
    const int n = costs.n;
    const int kicks = effort.kicks;
    std::vector<int> best = std::move(start);
    if (costs.symmetric) {
        LinKernighan search(costs, context, effort.reach);
        search.Kick(best, context, kicks, effort.patience);
        TourResult result = Closed(costs, std::move(best));
        result.ties = std::max(1, search.Ties());
        return result;
    }
    LocalSearch search(costs, context);
    search.Improve(best, context);
    // Without kicks only a round trip at hand is asked for, at once.
    if (kicks > 0 && n >= 8 && n <= kBothWaysMostTowns) FromBothWays(costs, context, search, best);
    std::int64_t bestCost = TourCost(costs, best);
    std::mt19937 random(12345);
    if (n >= 8) {
        int fruitless = 0;  // kicks in a row that found nothing shorter
        for (int kick = 0; kick < kicks && !context.Stopped(); ++kick) {
            if (effort.patience > 0 && fruitless == effort.patience) break;
            ++fruitless;
            // Double bridge: cut into A B C D and join as A C B D.
            std::uniform_int_distribution<int> cut(1, n - 1);
            int cuts[3] = {cut(random), cut(random), cut(random)};
            std::sort(cuts, cuts + 3);
            if (cuts[0] == cuts[1] || cuts[1] == cuts[2]) continue;
            std::vector<int> tour(best.begin(), best.begin() + cuts[0]);
            tour.insert(tour.end(), best.begin() + cuts[1], best.begin() + cuts[2]);
            tour.insert(tour.end(), best.begin() + cuts[0], best.begin() + cuts[1]);
            tour.insert(tour.end(), best.begin() + cuts[2], best.end());
            search.Improve(tour, context);
            const std::int64_t cost = TourCost(costs, tour);
            if (cost < bestCost) {
                fruitless = 0;
                bestCost = cost;
                best.swap(tour);
            }
        }
    }
    return Closed(costs, std::move(best));
}

}  // namespace salesman::detail
