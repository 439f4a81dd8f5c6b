#include "OneWayCombs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "FastSearch.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using detail::Comb;
using detail::SupportRoad;

constexpr double kTolerance = 1e-4;

// The place of a -> b in an n * n matrix.
std::size_t Cell(int a, int b, int n) {
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(n) + static_cast<std::size_t>(b);
}

// The support on the twin table of a one-way solution x (n * n, x[a * n + b] on a -> b): every
// twin road at 1, the road a -> b between a's twin a + n and b.
std::vector<SupportRoad> TwinSupport(const std::vector<double>& x, int n) {
    std::vector<SupportRoad> support;
    for (int a = 0; a < n; ++a) {
        support.push_back({a, a + n, 1.0});
        for (int b = 0; b < n; ++b) {
            const double value = x[Cell(a, b, n)];
            if (value > 0.0) support.push_back({b, a + n, value});
        }
    }
    return support;
}

// The comb's count of the roads of a twin-table solution given as a list of weighted roads.
double Count(const Comb& comb, const std::vector<SupportRoad>& roads) {
    double total = 0.0;
    detail::ForEachCountedRoad(comb, [&](int p, int q) {
        for (const SupportRoad& road : roads) {
            if ((road.a == p && road.b == q) || (road.a == q && road.b == p)) total += road.x;
        }
    });
    return total;
}

// The largest count of the comb over every one-way round trip of n towns, taken on the twin
// table with its twin roads.
double MostOverRoundTrips(const Comb& comb, int n) {
    std::vector<int> order(static_cast<std::size_t>(n - 1));
    std::iota(order.begin(), order.end(), 1);
    double most = 0.0;
    do {
        std::vector<double> x(Cell(n, 0, n), 0.0);
        int from = 0;
        for (const int to : order) {
            x[Cell(from, to, n)] = 1.0;
            from = to;
        }
        x[Cell(from, 0, n)] = 1.0;
        most = std::max(most, Count(comb, TwinSupport(x, n)));
    } while (std::next_permutation(order.begin(), order.end()));
    return most;
}

// Two triangles joined by three roads used both ways: on the towns folded together, the
// classic blossom (each triangle road at a half, each joining road at 1) that no subtour
// inequality cuts off. Its comb must be found, broken by the solution, and hold for every
// round trip; relabelled towns and an extra town on a path of whole roads change nothing.
TEST(OneWayCombsTest, TheBlossomOfTwoTrianglesIsFoundAndHolds) {
    std::mt19937_64 random(7);
    for (int t = 0; t < 6; ++t) {
        const int n = t < 3 ? 6 : 7;
        std::vector<int> name(static_cast<std::size_t>(n));
        std::iota(name.begin(), name.end(), 0);
        std::shuffle(name.begin(), name.end(), random);
        std::vector<double> x(Cell(n, 0, n), 0.0);
        auto set = [&](int a, int b, double value) {
            x[Cell(name[static_cast<std::size_t>(a)], name[static_cast<std::size_t>(b)], n)] =
                value;
        };
        for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {2, 0}, {3, 5}, {5, 4}, {4, 3}}) {
            set(a, b, 0.5);
        }
        for (const auto& [a, b] : {std::pair{0, 3}, {1, 4}}) {
            set(a, b, 0.5);
            set(b, a, 0.5);
        }
        if (n == 6) {
            set(2, 5, 0.5);
            set(5, 2, 0.5);
        } else {  // 2 -> 6 -> 5 and back, town 6 between them
            for (const auto& [a, b] : {std::pair{2, 6}, {6, 5}, {5, 6}, {6, 2}}) set(a, b, 0.5);
        }
        const std::vector<SupportRoad> support = TwinSupport(x, n);
        const std::vector<Comb> combs =
            detail::OneWayCombs(n, support, true, kTolerance, static_cast<std::size_t>(n),
                                [](std::uint64_t) { return false; });
        bool broken = false;
        for (const Comb& comb : combs) {
            EXPECT_LE(MostOverRoundTrips(comb, n), comb.limit + 1e-9) << "table " << t;
            if (Count(comb, support) > comb.limit + kTolerance) broken = true;
        }
        EXPECT_TRUE(broken) << "table " << t << ": " << combs.size() << " combs";
    }
}

// Averages of a few one-way cycle covers of 7 towns, as an assignment gives them: every comb
// found must hold for every round trip of the twin table, so its limit and its lifted sets are
// right; some must be broken by the solution, so that the check means something.
TEST(OneWayCombsTest, CombsOfCycleCoversHoldForEveryRoundTrip) {
    const int n = 7;
    std::mt19937_64 random(20261216);
    int broken = 0;
    for (int t = 0; t < 60; ++t) {
        const int covers = 2 + t % 3;
        std::vector<double> x(Cell(n, 0, n), 0.0);
        for (int c = 0; c < covers; ++c) {
            // A random permutation without a town left in place: a cover by one-way cycles.
            std::vector<int> next(static_cast<std::size_t>(n));
            bool fixedPoint = true;
            while (fixedPoint) {
                std::iota(next.begin(), next.end(), 0);
                std::shuffle(next.begin(), next.end(), random);
                fixedPoint = false;
                for (int a = 0; a < n; ++a) {
                    if (next[static_cast<std::size_t>(a)] == a) fixedPoint = true;
                }
            }
            for (int a = 0; a < n; ++a) {
                x[Cell(a, next[static_cast<std::size_t>(a)], n)] += 1.0 / covers;
            }
        }
        const std::vector<SupportRoad> support = TwinSupport(x, n);
        for (const bool root : {true, false}) {
            for (const Comb& comb :
                 detail::OneWayCombs(n, support, root, kTolerance, static_cast<std::size_t>(n),
                                     [](std::uint64_t) { return false; })) {
                ASSERT_LE(MostOverRoundTrips(comb, n), comb.limit + 1e-9)
                    << "solution " << t << " root " << root;
                for (const int v : comb.handle) {
                    EXPECT_TRUE(std::binary_search(comb.handle.begin(), comb.handle.end(),
                                                   v < n ? v + n : v - n));
                }
                if (Count(comb, support) > comb.limit + kTolerance) ++broken;
            }
        }
    }
    EXPECT_GT(broken, 0);
}

// One-way tables whose lengths come from a few values plus a wide spread, as the ftv tables:
// the twins' branch and cut, with the combs of the one-way table, gives the subsets method's
// answer (the least total and the first round trip of it in order).
TEST(OneWayCombsTest, TwinsBranchAndCutAgreesWithTheSubsetsMethod) {
    std::mt19937_64 random(20261217);
    for (int t = 0; t < 120; ++t) {
        const int n = std::uniform_int_distribution<int>(8, 14)(random);
        LegMatrix legs(n);
        const int spread = t % 2 == 0 ? 6 : 200;
        std::uniform_int_distribution<int> place(0, 100);
        std::vector<int> at(static_cast<std::size_t>(n) + 1);
        for (int& v : at) v = place(random);
        std::uniform_int_distribution<int> noise(0, spread);
        for (int a = 1; a <= n; ++a) {
            for (int b = 1; b <= n; ++b) {
                if (a == b) continue;
                legs.Set(
                    a, b,
                    std::abs(at[static_cast<std::size_t>(a)] - at[static_cast<std::size_t>(b)]) +
                        noise(random));
            }
        }
        SearchControl subsets;
        subsets.method = SearchMethod::kHeldKarp;
        const RoundTrip expected = FindShortestRoundTrip(legs, subsets);
        SearchControl twins;
        twins.method = SearchMethod::kBranchAndCut;
        const RoundTrip actual = FindShortestRoundTrip(legs, twins);
        ASSERT_TRUE(expected.found);
        ASSERT_EQ(actual, expected) << "table " << t;
        EXPECT_EQ(twins.lowerBound, expected.total) << "table " << t;
    }
}

}  // namespace
}  // namespace salesman
