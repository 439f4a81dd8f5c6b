#include "InOrderWalk.h"

#include <algorithm>
#include <optional>

#include "SearchPolicy.h"
#include "TourHeuristic.h"

namespace salesman::detail {
namespace {

// Bonus that holds the road closing the rest of a round trip: more than any two round trips of
// real roads differ by (their totals stay below 2^42 in magnitude).
constexpr std::int64_t kHeld = std::int64_t{1} << 44;
// Kicks of the local search that looks for the rest of a round trip: a few at first, then one
// per town left. Five a town found a few more round trips on tables full of ties, but cost more
// than the search they spared on tables with few: pr152 5.2 s against 3.2 s (speed choice).
constexpr int kQuickCompletionKicks = 20;
constexpr int kCompletionKicksPerTown = 1;

// A round trip of the least total that begins with tour[0..k-1] and then c, found by the local
// search on the towns not yet taken; empty when it found none. The rest runs from c through
// every town left back to town 0: a round trip of the table that holds the road from town 0 to
// c, which a bonus keeps in. It starts from the known round trip, turned so that c comes next.
std::vector<int> CompleteByLocalSearch(const Costs& costs, SearchContext& context,
                                       const std::vector<int>& tour, int k, int c,
                                       std::int64_t optimum, bool thorough) {
    const int n = costs.n;
    // The towns of the rest in the order of the start: c, the others, town 0 last.
    std::vector<int> towns{c};
    const auto at = std::find(tour.begin() + k, tour.end(), c);
    if (at == tour.end()) return {};
    if (costs.symmetric) {
        // c's stretch turned round: c then back to position k, then on after c.
        for (auto p = at; p != tour.begin() + k;) towns.push_back(*--p);
    } else {
        towns.insert(towns.end(), tour.begin() + k, at);
    }
    towns.insert(towns.end(), at + 1, tour.end());
    towns.push_back(0);
    const int m = static_cast<int>(towns.size());
    std::vector<int> full(tour.begin(), tour.begin() + k);
    if (m < 4) {
        // One town or none left: the start is the only way on.
        full.insert(full.end(), towns.begin(), towns.end() - 1);
        return TourCost(costs, full) == optimum ? full : std::vector<int>{};
    }
    Costs rest;
    rest.n = m;
    rest.symmetric = costs.symmetric;
    rest.c.resize(Idx(m) * Idx(m));
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b < m; ++b) {
            rest.c[Idx(a) * Idx(m) + Idx(b)] = costs.At(towns[Idx(a)], towns[Idx(b)]);
        }
    }
    // Town 0 back to c closes the rest; it is no leg of the round trip, so its length (the road
    // may be missing) does not count.
    rest.c[Idx(m - 1) * Idx(m)] = -kHeld;
    if (costs.symmetric) rest.c[Idx(m - 1)] = -kHeld;
    std::vector<int> start(Idx(m));
    for (int v = 0; v < m; ++v) start[Idx(v)] = v;
    const int kicks = thorough ? kCompletionKicksPerTown * m : kQuickCompletionKicks;
    const TourResult improved = ImproveTour(rest, context, kicks, std::move(start));
    std::vector<int> order = improved.tour;
    if (static_cast<int>(order.size()) != m) return {};
    std::rotate(order.begin(), std::find(order.begin(), order.end(), 0), order.end());
    if (order.back() != m - 1) {
        if (!costs.symmetric || order[1] != m - 1) return {};
        std::reverse(order.begin() + 1, order.end());
    }
    for (int v = 0; v + 1 < m; ++v) full.push_back(towns[Idx(order[Idx(v)])]);
    if (static_cast<int>(full.size()) != n || TourCost(costs, full) != optimum) return {};
    return full;
}

// Searches, with the prefix fixed, for a round trip of the least total going on from last to
// one of the towns pending (ascending, below tour[k]), the roads from last to every other town
// fixed out (or, for one town, the road to it fixed in); each one found settles a smaller town
// and the search goes on below it, until none is left. Returns false when a stop came; tour then
// holds the round trip of the smallest town found so far.
bool SearchPending(const Costs& costs, BranchAndBound& search, std::int64_t optimum,
                   const std::vector<char>& used, int k, std::vector<int> pending,
                   std::vector<int>& tour) {
    const int n = costs.n;
    const int last = tour[Idx(k - 1)];
    while (!pending.empty()) {
        int forbidden = 0;
        bool open = true;
        // One town left: the road to it fixed in says the same to a smaller programme, and its
        // search branched less (u574, position 66: 0.7 s against 1.7 s).
        const bool one = pending.size() == 1;
        if (one) {
            ++forbidden;
            open = search.Fix(last, pending[0]);
        }
        for (int c = 1; c < n && open && !one; ++c) {
            if (used[Idx(c)] != 0 || !costs.Road(last, c) ||
                std::binary_search(pending.begin(), pending.end(), c))
                continue;
            ++forbidden;
            open = search.Forbid(last, c);
        }
        const TourResult found = open ? search.Search(optimum, true) : TourResult{};
        for (; forbidden > 0; --forbidden) search.Unfix();
        if (found.stopped) return false;
        if (!found.found) return true;
        // The round trip found goes on to a town pending, the roads to the others being fixed
        // out; were it not so, the search would only find it again.
        if (!std::binary_search(pending.begin(), pending.end(), found.tour[Idx(k)])) return true;
        tour = found.tour;
        pending.erase(std::lower_bound(pending.begin(), pending.end(), tour[Idx(k)]),
                      pending.end());
    }
    return true;
}

}  // namespace

std::optional<TourResult> EveryOptimumInOrder(const Costs& costs, BranchAndBound& search,
                                              std::int64_t optimum, std::vector<int>& tour) {
    tour = InOrder(costs, tour);
    // With the bound at the least total, ties abound.
    const std::uint64_t nodes = SearchPolicy::kOthersNodesPerTown * Idx(costs.n);
    if (search.Bound() >= optimum || !search.LeaveOutTour(tour, nodes)) return std::nullopt;
    TourResult found;
    for (std::size_t count = 1;; ++count) {
        found = search.Search(optimum, true);
        if (!found.found) break;
        tour = std::min(tour, InOrder(costs, found.tour));
        // count + 1 of them known now.
        if (count + 1 > SearchPolicy::kMostOptimaSought) break;
        search.LeaveOutTour(found.tour, nodes);
    }
    search.ReadmitTours();
    // More may have the least total, or a search gave up looking: the walk decides.
    if (found.found || (!found.stopped && !search.OthersSought())) return std::nullopt;
    if (!found.stopped) {
        found.found = true;
        found.total = optimum;
        found.tour = tour;
    }
    return found;
}

TourResult WalkInOrder(const Costs& costs, BranchAndBound& search, SearchContext& context,
                       std::int64_t optimum, std::vector<int> tour) {
    const int n = costs.n;
    std::vector<char> used(Idx(n), 0);
    used[0] = 1;
    int fixes = 0;
    bool stopped = false;
    for (int k = 1; k < n && !stopped; ++k) {
        if (context.Stopped()) {
            stopped = true;
            break;
        }
        const int last = tour[Idx(k - 1)];
        const int known = tour[Idx(k)];
        bool prefixRaised = false;
        // The towns below the next one known that only the search can decide: one search with
        // the roads to every other town fixed out decides them together, where the method can
        // fix roads out. Not for the second town of a symmetric table: town 0's other neighbour
        // comes later in order and may be any town.
        const bool together = search.ForbidsRoads() && !(costs.symmetric && k == 1);
        std::vector<int> pending;
        std::vector<int> waiting;
        bool settled = false;  // the road to tour[k] is fixed
        for (int c = 1; c < n; ++c) {
            if (used[Idx(c)] != 0 || !costs.Road(last, c)) continue;
            if (c == known) break;
            if (search.BoundWith(last, c) > optimum) continue;
            // The first town of a position that the duals at hand leave: when the prefix's
            // bound is below the least total, it gets the rounds of cuts once. Their cuts stay,
            // and the searches that decide the towns of this position and the next ones branch
            // less (nodes of pr76 387 to 373, pr152 416 to 397, si175 3636 to 2717, its walk
            // 27.8 s to 15.7 s); where no town needs the search they only cost time (lin318
            // walk 0.9 s to 1.4 s). At the least total already (ties) they add little, and cost
            // more (brg180 walk 1.9 s to 3.1 s).
            if (!prefixRaised) {
                prefixRaised = true;
                if (search.Bound() < optimum) {
                    search.RaisedBound(optimum);
                    if (search.BoundWith(last, c) > optimum) continue;
                }
            }
            // On a one-way table every town the cheap bound leaves waits for the search of the
            // position's towns together, without rounds of cuts of its own. Those ruled out
            // most such towns one by one (ftv170: 103 of 142, 0.5 s in all); the one search
            // rules them out together for less: ftv170's walk 1.50-1.59 processor s against
            // 1.74-1.83, though at 184 nodes against 114; p43 and ftv64 lose 0.01-0.02 s
            // (speed choice). The cheap bounds of all the towns come first, from the same duals:
            // a road fixed and unfixed again leaves the duals at hand marked as another
            // programme's, and the next town's cheap bound then solved afresh (ftv170's walk 1.12
            // to 1.07 s).
            if (together && !costs.symmetric) {
                waiting.push_back(c);
                continue;
            }
            // Below the least total, a solve with the road fixed alone rules out most towns
            // (rat783: 395 of 403), and it leaves the programme as it was, so the next town's
            // cheap bound needs no fresh solve: rat783's walk 9.4 s to 8.4 s, si175's 2.0 s to
            // 1.2 s, u574's 5.3 s to 6.0 s. Not on one-way tables, where it only adds to the
            // search of the position's towns together (ftv170's walk 1.3 s to 1.8 s).
            if (costs.symmetric && search.Bound() < optimum &&
                search.SolvedBoundWith(last, c, optimum) > optimum)
                continue;
            if (!search.Fix(last, c) || search.Bound() > optimum) {
                search.Unfix();
                continue;
            }
            // A round trip of the least total that goes on to c settles the position: every
            // smaller town was ruled out before. The local search finds one at once on tables
            // full of ties, and mostly with more kicks where the search may branch long to
            // reach one. Only on symmetric tables: on one-way ones the local search's moves are
            // slow, and the search with the road fixed answers far sooner (rbg323: 0.1 s against
            // no answer in a minute).
            std::vector<int> completed;
            bool alike = false;  // the bound cannot tell c from the least total
            // With the bound at the least total already (ties), the quick local search goes
            // before the rounds of cuts: it mostly completes, and then spares them.
            const bool tied = costs.symmetric && search.Bound() == optimum;
            if (tied) completed = CompleteByLocalSearch(costs, context, tour, k, c, optimum, false);
            if (completed.empty()) {
                const std::int64_t raised = search.RaisedBound(optimum);
                alike = raised == optimum;
                if (raised > optimum) {
                    search.Unfix();
                    continue;
                }
                if (costs.symmetric && !tied)
                    completed = CompleteByLocalSearch(costs, context, tour, k, c, optimum, false);
                // The thorough one only where the bound cannot tell c from the least total:
                // below it, c is mostly in no round trip of that total (pr152: none of 30).
                if (costs.symmetric && completed.empty() && raised == optimum)
                    completed = CompleteByLocalSearch(costs, context, tour, k, c, optimum, true);
            }
            if (!completed.empty()) {
                tour = std::move(completed);
                if (pending.empty()) {
                    settled = true;
                    ++fixes;
                } else {
                    // c is the next town unless a smaller one pending also allows the total.
                    search.Unfix();
                }
                break;
            }
            // A town the bound cannot tell from the least total is mostly in a round trip of
            // it, and its own search soon finds one (brg180); one the bound puts below waits
            // for the search of the position's towns together.
            if (together && (!alike || !pending.empty())) {
                search.Unfix();
                pending.push_back(c);
                continue;
            }
            const TourResult found = search.Search(optimum, true);
            if (found.stopped) {
                stopped = true;
                settled = true;
                ++fixes;
                break;
            }
            if (found.found) {
                tour = found.tour;
                settled = true;
                ++fixes;
                break;
            }
            search.Unfix();
        }
        // The road fixed in: one outside the core joins it and the programme is solved with it,
        // and a road that would close a round trip early or give a town a third road is refused.
        for (const int c : waiting) {
            if (search.Fix(last, c) && search.Bound() <= optimum) pending.push_back(c);
            search.Unfix();
        }
        if (!settled && !pending.empty())
            stopped = !SearchPending(costs, search, optimum, used, k, pending, tour);
        if (!settled) {
            search.Fix(last, tour[Idx(k)]);
            ++fixes;
        }
        used[Idx(tour[Idx(k)])] = 1;
    }
    for (; fixes > 0; --fixes) search.Unfix();
    TourResult result;
    result.stopped = stopped;
    result.found = !stopped;
    result.total = optimum;
    result.tour = std::move(tour);
    return result;
}

}  // namespace salesman::detail
