#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FastSearch.h"
#include "HeldKarp.h"
#include "PlainOneTreeBound.h"
#include "SearchCore.h"
#include "SearchPolicy.h"
#include "TourHeuristic.h"

namespace salesman::detail {
namespace {

// A symmetric working table from a length rule, missing roads as kInf.
template <typename Length>
Costs SymmetricCosts(int n, Length length) {
    Costs costs;
    costs.n = n;
    costs.symmetric = true;
    costs.c.assign(Idx(n) * Idx(n), kInf);
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const std::int64_t c = length(a, b);
            costs.c[Idx(a) * Idx(n) + Idx(b)] = c;
            costs.c[Idx(b) * Idx(n) + Idx(a)] = c;
        }
    }
    return costs;
}

// Towns at points whose coordinates the distribution draws (x, then y, town by town), lengths
// their distances times scale, rounded.
template <typename Distribution>
Costs Points(int n, std::uint64_t seed, Distribution coordinate, double scale) {
    std::mt19937_64 random(seed);
    std::vector<double> x(Idx(n));
    std::vector<double> y(Idx(n));
    for (int k = 0; k < n; ++k) {
        x[Idx(k)] = coordinate(random);
        y[Idx(k)] = coordinate(random);
    }
    return SymmetricCosts(n, [&](int a, int b) {
        return static_cast<std::int64_t>(
            std::lround(scale * std::hypot(x[Idx(a)] - x[Idx(b)], y[Idx(a)] - y[Idx(b)])));
    });
}

// Towns at random points of a square, lengths their rounded distances.
Costs Plane(int n, std::uint64_t seed) {
    return Points(n, seed, std::uniform_real_distribution<double>(0.0, 100000.0), 1.0);
}

// Towns on a side by side grid, 100 apart: with an even side the shortest round trip goes
// from each town to a next one 100 away, side * side * 100 in all. Ties everywhere.
Costs Grid(int side) {
    return SymmetricCosts(side * side, [&](int a, int b) {
        const int columns = a % side - b % side;
        const int rows = a / side - b / side;
        return static_cast<std::int64_t>(std::lround(100.0 * std::hypot(columns, rows)));
    });
}

// Empty when the result is a round trip of the table from town 0 with its true total.
std::string Invalid(const Costs& costs, const TourResult& result) {
    const int n = costs.n;
    if (result.tour.size() != Idx(n)) return "wrong number of towns";
    if (result.tour[0] != 0) return "does not start at town 0";
    std::vector<char> seen(Idx(n), 0);
    for (const int t : result.tour) {
        if (t < 0 || t >= n || seen[Idx(t)] != 0) return "town repeated or out of range";
        seen[Idx(t)] = 1;
    }
    const std::int64_t total = TourCost(costs, result.tour);
    if (total != result.total) return "total " + std::to_string(result.total) + " is not its sum";
    if (result.found != (total < kInf)) return "found does not match the roads used";
    return {};
}

TourResult Heuristic(const Costs& costs, const TourEffort& effort) {
    SearchControl control;
    SearchContext context(control);
    return HeuristicTour(costs, context, effort);
}
TourResult Heuristic(const Costs& costs, int kicks) {
    return Heuristic(costs, TourEffort{kicks});
}

TourResult Optimum(const Costs& costs) {
    SearchControl control;
    SearchContext context(control);
    return HeldKarpSearch(costs, context);
}

// Small tables in the plane, where the moves and kicks the search gives them must find the
// shortest total, as the exact subsets method does.
TEST(TourHeuristicTest, SmallPlaneTablesReachTheirOptimum) {
    for (const int n : {5, 8, 12, 16}) {
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            const Costs costs = Plane(n, seed * 100 + static_cast<std::uint64_t>(n));
            const TourResult tour =
                Heuristic(costs, SearchPolicy::FirstTourEffort(n, costs.symmetric));
            ASSERT_EQ(Invalid(costs, tour), "") << "n=" << n << " seed " << seed;
            EXPECT_EQ(tour.total, Optimum(costs).total) << "n=" << n << " seed " << seed;
        }
    }
}

// A grid is full of ties and of round trips a little longer than the shortest; the chains and
// the kicks near a town must still find an optimal one.
TEST(TourHeuristicTest, GridsReachTheirKnownOptimum) {
    for (const int side : {6, 10, 16}) {
        const Costs costs = Grid(side);
        const TourResult tour = Heuristic(costs, 10 * side * side);
        ASSERT_EQ(Invalid(costs, tour), "") << "side " << side;
        EXPECT_EQ(tour.total, std::int64_t{100} * side * side) << "side " << side;
    }
}

// The chains alone, without kicks, bring a round trip in the plane to within a few percent of
// the lower bound (which itself lies below the optimum); moves of short stretches alone stay
// about five percent above it.
TEST(TourHeuristicTest, TheChainsAloneComeCloseToTheBoundInThePlane) {
    for (const std::uint64_t seed : {1ULL}) {
        const Costs costs = Plane(1000, seed);
        const TourResult tour = Heuristic(costs, 0);
        ASSERT_EQ(Invalid(costs, tour), "");
        const double total = static_cast<double>(tour.total);
        const double bound = test_support::PlainOneTreeBound(costs, total, 200);
        EXPECT_LE(total, 1.04 * bound)
            << "seed " << seed << ": " << 100.0 * (total / bound - 1.0) << " % above the bound";
    }
}

// The kicks the exact search gives a table of many towns must take the round trip well below
// where the chains alone leave it (about 3 % above the lower bound on such tables): within
// 1.5 % of the bound, which itself lies some 0.7 % below the optimum there.
TEST(TourHeuristicTest, TheKicksComeCloseToTheOptimumInThePlane) {
    for (const int n : {400, 700}) {
        const Costs costs = Plane(n, 90 + static_cast<std::uint64_t>(n));
        const TourResult tour = Heuristic(costs, SearchPolicy::FirstTourEffort(n, true));
        ASSERT_EQ(Invalid(costs, tour), "") << "n=" << n;
        const double total = static_cast<double>(tour.total);
        const double bound = test_support::PlainOneTreeBound(costs, total, 200);
        EXPECT_LE(total, 1.015 * bound)
            << "n=" << n << ": " << 100.0 * (total / bound - 1.0) << " % above the bound";
    }
}

// Where the quick chains find no move left, the far ones, longer and with more choices, still
// shorten a round trip of many towns; and on a grid, which the kicks solve soon, and on a one-way
// table, the kicks that find nothing shorter for a while end the search long before the billion
// asked for.
TEST(TourHeuristicTest, TheFarChainsGoOnWhereTheQuickOnesStopAndPatienceEndsTheKicks) {
    for (const std::uint64_t seed : {4ULL, 5ULL}) {
        const Costs costs = Plane(1000, seed);
        SearchControl control;
        SearchContext context(control);
        // The quick chains again and again, until a whole pass over the towns finds nothing.
        TourResult quick = Heuristic(costs, 0);
        for (TourResult again = quick;; quick = again) {
            again = ImproveTour(costs, context, TourEffort{0, 0, kQuickChains}, quick.tour);
            if (again.total == quick.total) break;
        }
        ASSERT_EQ(Invalid(costs, quick), "");
        const TourResult far =
            ImproveTour(costs, context, TourEffort{0, 0, kFarChains}, quick.tour);
        ASSERT_EQ(Invalid(costs, far), "") << "seed " << seed;
        EXPECT_LT(far.total, quick.total) << "seed " << seed;
    }
    const Costs grid = Grid(10);
    std::vector<int> start(100);
    std::iota(start.begin(), start.end(), 0);
    for (const ChainReach reach : {kQuickChains, kFarChains}) {
        SearchControl control;
        SearchContext context(control);
        const TourResult tour =
            ImproveTour(grid, context, TourEffort{1000000000, 200, reach}, start);  // hangs if not
        ASSERT_EQ(Invalid(grid, tour), "") << "depth " << reach.depth;
        EXPECT_EQ(tour.total, 10000) << "depth " << reach.depth;
    }
    Costs oneWay = Plane(150, 6);
    oneWay.symmetric = false;
    for (int a = 0; a < 150; ++a) oneWay.c[Idx(a) * 150 + Idx((a + 1) % 150)] += 7;
    const TourResult patient = Heuristic(oneWay, TourEffort{1000000000, 300});  // hangs if not
    ASSERT_EQ(Invalid(oneWay, patient), "");
    EXPECT_LE(patient.total, Heuristic(oneWay, 0).total);
}

// The round trips of that total (each once, whatever its direction), by enumeration from town 0.
std::size_t RoundTripsOfTotal(const Costs& costs, std::int64_t total) {
    std::vector<int> order(Idx(costs.n));
    std::iota(order.begin(), order.end(), 0);
    std::size_t count = 0;
    do {
        // Each round trip comes once each way round; the one with the smaller second town counts.
        if (order[1] < order.back() && TourCost(costs, order) == total) ++count;
    } while (std::next_permutation(order.begin() + 1, order.end()));
    return count;
}

// The kicks count the different round trips of the best total they land on: never more than
// there are (a count that took one round trip read from another town or the other way round
// for a second would say a table has ties it has not), one where the best is the only one of
// its total, and many on a grid, where the search then takes the table as rich in ties.
TEST(TourHeuristicTest, TheKicksCountTheRoundTripsOfTheBestTotalTheyLandOn) {
    for (const int n : {8, 9}) {
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            // Towns on a few points of a small square: many equal lengths and several
            // round trips of the least total, or one.
            const Costs costs = Points(n, seed * 31 + static_cast<std::uint64_t>(n),
                                       std::uniform_int_distribution<int>(0, 3), 10.0);
            const TourResult tour =
                Heuristic(costs, SearchPolicy::FirstTourEffort(n, costs.symmetric));
            ASSERT_EQ(Invalid(costs, tour), "") << "n=" << n << " seed " << seed;
            EXPECT_GE(tour.ties, 1) << "n=" << n << " seed " << seed;
            EXPECT_LE(Idx(tour.ties), RoundTripsOfTotal(costs, tour.total))
                << "n=" << n << " seed " << seed;
        }
    }
    // Towns on a circle: the circle is the only shortest round trip.
    const int n = 12;
    const Costs circle = SymmetricCosts(n, [&](int a, int b) {
        const double angle = 2.0 * std::acos(-1.0) / n;
        return static_cast<std::int64_t>(
            std::lround(1000.0 * std::hypot(std::cos(a * angle) - std::cos(b * angle),
                                            std::sin(a * angle) - std::sin(b * angle))));
    });
    const TourResult alone = Heuristic(circle, SearchPolicy::FirstTourEffort(n, true));
    EXPECT_EQ(alone.ties, 1);
    EXPECT_TRUE(SearchPolicy::LeavesOutOthers(alone.ties));
    const TourResult grid = Heuristic(Grid(6), SearchPolicy::FirstTourEffort(36, true));
    EXPECT_EQ(grid.total, 3600);
    EXPECT_FALSE(SearchPolicy::LeavesOutOthers(grid.ties)) << grid.ties << " counted";
}

// Random tables, symmetric and one-way, with missing roads, negative, zero, equal and extreme
// lengths: the round trip is always a permutation with its true total, never longer than the
// start, and the same on every run.
TEST(TourHeuristicTest, RandomTablesGiveValidRoundTripsNoLongerThanTheStart) {
    struct Kind {
        const char* what;
        std::int64_t low;
        std::int64_t high;
        int missingPercent;
    };
    const Kind kinds[] = {
        {"negative and positive", -1000, 1000, 0},
        {"sparse", 0, 100, 70},
        {"very sparse", -5, 5, 90},
        {"ties", 0, 2, 10},
        {"extreme", -2147483647, 2147483647, 20},
    };
    std::mt19937_64 random(7);
    for (const Kind& kind : kinds) {
        for (const int n : {3, 4, 7, 9, 30, 120, 400}) {
            for (const bool symmetric : {true, false}) {
                std::uniform_int_distribution<std::int64_t> length(kind.low, kind.high);
                std::uniform_int_distribution<int> percent(0, 99);
                auto road = [&] {
                    return percent(random) < kind.missingPercent ? kInf : length(random);
                };
                Costs costs = SymmetricCosts(n, [&](int, int) { return road(); });
                if (!symmetric) {
                    costs.symmetric = false;
                    for (int a = 0; a < n; ++a) {
                        for (int b = 0; b < a; ++b) costs.c[Idx(a) * Idx(n) + Idx(b)] = road();
                    }
                }
                std::vector<int> start(Idx(n));
                std::iota(start.begin(), start.end(), 0);
                std::shuffle(start.begin() + 1, start.end(), random);
                const std::int64_t startTotal = TourCost(costs, start);
                SearchControl control;
                SearchContext context(control);
                const TourResult improved = ImproveTour(costs, context, 50, start);
                const TourResult far =
                    ImproveTour(costs, context, TourEffort{50, 10, kFarChains}, start);
                const std::string what = std::string(kind.what) + " n=" + std::to_string(n) +
                                         (symmetric ? "" : " one-way");
                ASSERT_EQ(Invalid(costs, improved), "") << what;
                EXPECT_LE(improved.total, startTotal) << what;
                ASSERT_EQ(Invalid(costs, far), "") << what << " far chains";
                EXPECT_LE(far.total, startTotal) << what << " far chains";
                const TourResult first = Heuristic(costs, 50);
                const TourResult again = Heuristic(costs, 50);
                ASSERT_EQ(Invalid(costs, first), "") << what;
                EXPECT_EQ(first.tour, again.tour) << what;
            }
        }
    }
}

// A one-way table that is the plane with a toll for leaving every town and another for
// entering it: every round trip pays each toll once, so its short round trips are the plane's,
// but no road costs the same both ways. The one-way moves alone, which never turn a stretch,
// stay several percent above what the symmetric chains find on the plane itself.
TEST(TourHeuristicTest, OneWayTablesCloseToThePlaneComeCloseToItsRoundTrip) {
    for (const int n : {100, 150}) {
        const Costs plane = Plane(n, 40 + static_cast<std::uint64_t>(n));
        std::mt19937_64 random(static_cast<std::uint64_t>(n));
        std::uniform_int_distribution<std::int64_t> toll(0, 5000);
        std::vector<std::int64_t> out(Idx(n));
        std::vector<std::int64_t> in(Idx(n));
        std::int64_t tolls = 0;
        for (int t = 0; t < n; ++t) {
            out[Idx(t)] = toll(random);
            in[Idx(t)] = toll(random);
            tolls += out[Idx(t)] + in[Idx(t)];
        }
        Costs oneWay = plane;
        oneWay.symmetric = false;
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                if (a != b) oneWay.c[Idx(a) * Idx(n) + Idx(b)] += out[Idx(a)] + in[Idx(b)];
            }
        }
        const TourResult symmetric = Heuristic(plane, SearchPolicy::FirstTourEffort(n, true));
        const TourResult tour = Heuristic(oneWay, SearchPolicy::FirstTourEffort(n, false));
        ASSERT_EQ(Invalid(oneWay, tour), "") << "n=" << n;
        const double above =
            static_cast<double>(tour.total - tolls) / static_cast<double>(symmetric.total) - 1.0;
        EXPECT_LE(above, 0.005) << "n=" << n << ": " << 100.0 * above << " % above";
    }
}

// A stop, before the start or during the moves or the kicks, ends the local search soon with a
// valid round trip, the best found so far: never longer than the start.
TEST(TourHeuristicTest, AStopEndsTheSearchWithAValidRoundTrip) {
    const Costs costs = Plane(1000, 3);
    TourResult atOnce;
    {
        std::atomic<bool> stop{true};
        SearchControl control;
        control.stop = &stop;
        SearchContext context(control);
        atOnce = HeuristicTour(costs, context, 1000000000);
        EXPECT_EQ(Invalid(costs, atOnce), "") << "stopped before the start";
    }
    std::atomic<bool> stop{false};
    TourResult tour;
    std::thread search([&] {
        SearchControl control;
        control.stop = &stop;
        SearchContext context(control);
        tour = HeuristicTour(costs, context, 1000000000);  // never ends on its own
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    search.join();  // a search that missed the stop hangs here
    EXPECT_EQ(Invalid(costs, tour), "") << "stopped during the moves or the kicks";
    EXPECT_LE(tour.total, atOnce.total);
}

}  // namespace
}  // namespace salesman::detail
