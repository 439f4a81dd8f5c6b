#include "Blossoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "CombShape.h"
#include "LinearProgramme.h"
#include "SubtourCuts.h"

namespace salesman::detail {
namespace {

using Roads = std::vector<SupportRoad>;

const auto kNoStop = [](std::uint64_t) { return false; };
constexpr double kTolerance = 1e-4;

bool Holds(const std::vector<int>& set, int town) {
    return std::binary_search(set.begin(), set.end(), town);
}

// The blossom's own left side x(delta(H) \ F) + sum over F of (1 - x), from the comb's handle
// and teeth alone; every tooth must be a road leaving the handle.
double BlossomValue(const Comb& blossom, const Roads& roads) {
    double value = 0.0;
    for (const SupportRoad& road : roads) {
        if (Holds(blossom.handle, road.a) == Holds(blossom.handle, road.b)) continue;
        const std::vector<int> pair{std::min(road.a, road.b), std::max(road.a, road.b)};
        const bool tooth =
            std::find(blossom.teeth.begin(), blossom.teeth.end(), pair) != blossom.teeth.end();
        value += tooth ? 1.0 - road.x : road.x;
    }
    // Teeth outside the support count 1 each.
    for (const std::vector<int>& tooth : blossom.teeth) {
        const bool inSupport = std::any_of(roads.begin(), roads.end(), [&](const SupportRoad& r) {
            return std::min(r.a, r.b) == tooth[0] && std::max(r.a, r.b) == tooth[1];
        });
        if (!inSupport) value += 1.0;
    }
    return value;
}

// The shape of a blossom as a comb: an odd number of at least three distinct teeth, each a road
// with one town in the handle, and the comb's limit |H| + (k - 1) / 2.
void ExpectBlossomShape(const Comb& blossom, int n) {
    ASSERT_TRUE(std::is_sorted(blossom.handle.begin(), blossom.handle.end()));
    ASSERT_TRUE(std::is_sorted(blossom.teeth.begin(), blossom.teeth.end()));
    EXPECT_GE(blossom.teeth.size(), 3U);
    EXPECT_EQ(blossom.teeth.size() % 2, 1U);
    EXPECT_TRUE(std::adjacent_find(blossom.teeth.begin(), blossom.teeth.end()) ==
                blossom.teeth.end());
    EXPECT_LE(2 * blossom.handle.size(), static_cast<std::size_t>(n)) << "the smaller side";
    for (const std::vector<int>& tooth : blossom.teeth) {
        ASSERT_EQ(tooth.size(), 2U);
        EXPECT_LT(tooth[0], tooth[1]);
        EXPECT_NE(Holds(blossom.handle, tooth[0]), Holds(blossom.handle, tooth[1]));
    }
    const auto k = static_cast<int>(blossom.teeth.size());
    EXPECT_EQ(blossom.limit, static_cast<int>(blossom.handle.size()) + (k - 1) / 2);
}

// No round trip of n towns counts more roads of the comb than its limit.
void ExpectEveryRoundTripKeepsTheLimit(const Comb& blossom, int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    do {
        int counted = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const int a = order[k];
            const int b = order[(k + 1) % order.size()];
            ForEachCountedRoad(blossom, [&](int p, int q) {
                if ((p == a && q == b) || (p == b && q == a)) ++counted;
            });
        }
        ASSERT_LE(counted, blossom.limit);
    } while (std::next_permutation(order.begin() + 1, order.end()));
}

// Hand-made fractional points whose violated blossom is known (as handle and teeth, either side
// of the cut taken as the handle), and points that violate none.
TEST(BlossomsTest, HandMadePointsGiveTheirBlossom) {
    struct Case {
        const char* name;
        int n;
        Roads roads;
        std::vector<int> handle;  // empty: no blossom is violated
        std::vector<std::vector<int>> teeth;
    };
    const std::vector<Case> cases = {
        {"two triangles at a half, joined by three whole roads",
         6,
         {{0, 1, 0.5},
          {1, 2, 0.5},
          {0, 2, 0.5},
          {3, 4, 0.5},
          {4, 5, 0.5},
          {3, 5, 0.5},
          {0, 3, 1.0},
          {1, 4, 1.0},
          {2, 5, 1.0}},
         {0, 1, 2},
         {{0, 3}, {1, 4}, {2, 5}}},
        {"teeth of 0.9 around a triangle, and a more violated blossom beyond them",
         9,
         // Triangle 0 1 2 at a half with teeth 0-3, 1-4, 2-5 at 0.9 (value 0.6); beyond them
         // the whole roads 3-6, 4-7, 5-8 leave the triangle 6 7 8 at 0.45 (value 0.3).
         {{0, 1, 0.5},
          {1, 2, 0.5},
          {0, 2, 0.5},
          {0, 3, 0.9},
          {1, 4, 0.9},
          {2, 5, 0.9},
          {0, 6, 0.1},
          {1, 7, 0.1},
          {2, 8, 0.1},
          {3, 6, 1.0},
          {4, 7, 1.0},
          {5, 8, 1.0},
          {6, 7, 0.45},
          {7, 8, 0.45},
          {6, 8, 0.45},
          {3, 4, 0.05},
          {4, 5, 0.05},
          {3, 5, 0.05}},
         {6, 7, 8},
         {{3, 6}, {4, 7}, {5, 8}}},
        {"a round trip",
         7,
         {{0, 1, 1.0},
          {1, 2, 1.0},
          {2, 3, 1.0},
          {3, 4, 1.0},
          {4, 5, 1.0},
          {5, 6, 1.0},
          {6, 0, 1.0}},
         {},
         {}},
        {"two whole triangles: a subtour, no blossom",
         6,
         {{0, 1, 1.0}, {1, 2, 1.0}, {0, 2, 1.0}, {3, 4, 1.0}, {4, 5, 1.0}, {3, 5, 1.0}},
         {},
         {}},
        {"two round trips at a half each",
         6,
         {{0, 1, 0.5},
          {1, 2, 0.5},
          {2, 3, 0.5},
          {3, 4, 0.5},
          {4, 5, 0.5},
          {0, 5, 0.5},
          {0, 2, 0.5},
          {2, 4, 0.5},
          {1, 4, 0.5},
          {1, 5, 0.5},
          {3, 5, 0.5},
          {0, 3, 0.5}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Comb> found = ViolatedBlossoms(c.n, c.roads, kTolerance, 100, kNoStop);
        if (c.handle.empty()) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_FALSE(found.empty());
        const Comb& best = found.front();
        ExpectBlossomShape(best, c.n);
        std::vector<int> other;
        for (int v = 0; v < c.n; ++v) {
            if (!Holds(c.handle, v)) other.push_back(v);
        }
        EXPECT_TRUE(best.handle == c.handle || best.handle == other);
        EXPECT_EQ(best.teeth, c.teeth);
        EXPECT_LT(BlossomValue(best, c.roads), 1.0 - 2.0 * kTolerance);
        ExpectEveryRoundTripKeepsTheLimit(best, c.n);
    }
}

// The least blossom value over every handle and every odd set of teeth, by brute force: all
// handles without town 0, and per handle the least odd choice by a parity table.
double LeastBlossom(int n, const Roads& roads) {
    double least = std::numeric_limits<double>::infinity();
    for (std::uint32_t mask = 1; mask + 1 < (1U << n); mask += 2) {       // town 0 inside
        double best[2] = {0.0, std::numeric_limits<double>::infinity()};  // even, odd count
        for (const SupportRoad& road : roads) {
            if (((mask >> road.a) & 1U) == ((mask >> road.b) & 1U)) continue;
            const double out = road.x;
            const double in = 1.0 - road.x;
            const double even = std::min(best[0] + out, best[1] + in);
            const double odd = std::min(best[1] + out, best[0] + in);
            best[0] = even;
            best[1] = odd;
        }
        least = std::min(least, best[1]);
    }
    return least;
}

// The vertex of the subtour relaxation (degree equations and every subtour inequality) of a
// random table of n towns: the points where blossoms matter.
Roads SubtourVertex(int n, std::mt19937_64& random, bool plane) {
    std::unique_ptr<LinearProgramme> lp = MakeClpProgramme(false);
    for (int v = 0; v < n; ++v) lp->AddRow({}, {}, 2.0, 2.0);
    std::vector<std::pair<int, int>> columns;
    std::uniform_int_distribution<int> coordinate(0, 1000);
    std::vector<std::pair<int, int>> towns;
    towns.reserve(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) towns.emplace_back(coordinate(random), coordinate(random));
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const double dx =
                towns[static_cast<std::size_t>(a)].first - towns[static_cast<std::size_t>(b)].first;
            const double dy = towns[static_cast<std::size_t>(a)].second -
                              towns[static_cast<std::size_t>(b)].second;
            const double cost = plane ? std::round(std::sqrt(dx * dx + dy * dy))
                                      : static_cast<double>(coordinate(random));
            lp->AddColumn(cost, 0.0, 1.0, {a, b}, {1.0, 1.0});
            columns.emplace_back(a, b);
        }
    }
    Roads roads;
    while (true) {
        EXPECT_EQ(lp->Solve(), LinearProgramme::Status::kOptimal);
        const std::vector<double> x = lp->Primal();
        roads.clear();
        for (std::size_t j = 0; j < columns.size(); ++j) {
            if (x[j] > 1e-9) roads.push_back({columns[j].first, columns[j].second, x[j]});
        }
        const auto sets = ViolatedSubtours(n, roads, 1e-6, static_cast<std::size_t>(n), kNoStop);
        if (sets.empty()) return roads;
        for (const std::vector<char>& in : sets) {
            std::vector<int> cut;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                if (in[static_cast<std::size_t>(columns[j].first)] !=
                    in[static_cast<std::size_t>(columns[j].second)])
                    cut.push_back(static_cast<int>(j));
            }
            lp->AddRow(cut, std::vector<double>(cut.size(), 1.0), 2.0, LinearProgramme::kUnbounded);
        }
    }
}

// Exactness: on vertices of the subtour relaxation of random tables, a violated blossom is
// found whenever brute force knows one, the first found is a most violated one, and every one
// found is violated, well formed and kept by every round trip.
TEST(BlossomsTest, FindsAMostViolatedBlossomOfSubtourVertices) {
    std::mt19937_64 random(1616);
    int violatedPoints = 0;
    for (int t = 0; t < 1200; ++t) {
        const int n = 8 + t % 7;
        const bool plane = t % 3 != 0;
        const Roads roads = SubtourVertex(n, random, plane);
        const double least = LeastBlossom(n, roads);
        const std::vector<Comb> found = ViolatedBlossoms(n, roads, kTolerance, 1000, kNoStop);
        const std::string what =
            "table " + std::to_string(t) + ", least blossom " + std::to_string(least);
        if (least < 1.0 - 2.0 * kTolerance - 1e-7) {
            ++violatedPoints;
            ASSERT_FALSE(found.empty()) << what;
            EXPECT_NEAR(BlossomValue(found.front(), roads), least, 1e-7) << what;
        } else {
            EXPECT_TRUE(found.empty()) << what;
        }
        for (const Comb& blossom : found) {
            ExpectBlossomShape(blossom, n);
            EXPECT_LT(BlossomValue(blossom, roads), 1.0 - 2.0 * kTolerance) << what;
            if (n <= 9) ExpectEveryRoundTripKeepsTheLimit(blossom, n);
        }
    }
    // The tables must exercise the search, not only its empty answer.
    EXPECT_GT(violatedPoints, 40);
}

// A stop asked for before the first flow ends the search with nothing found.
TEST(BlossomsTest, StopsWhenAsked) {
    const Roads roads = {{0, 1, 0.5}, {1, 2, 0.5}, {0, 2, 0.5}, {3, 4, 0.5}, {4, 5, 0.5},
                         {3, 5, 0.5}, {0, 3, 1.0}, {1, 4, 1.0}, {2, 5, 1.0}};
    EXPECT_TRUE(
        ViolatedBlossoms(6, roads, kTolerance, 10, [](std::uint64_t) { return true; }).empty());
    EXPECT_FALSE(ViolatedBlossoms(6, roads, kTolerance, 10, kNoStop).empty());
}

// The roads of the support the comb counts, times their x (a road in the handle and a tooth
// twice).
double Used(const Comb& comb, const Roads& roads) {
    double used = 0.0;
    for (const SupportRoad& road : roads) {
        ForEachCountedRoad(comb, [&](int a, int b) {
            if ((a == road.a && b == road.b) || (a == road.b && b == road.a)) used += road.x;
        });
    }
    return used;
}

// Three teeth of three towns around a triangle at a half: no blossom is violated, but with the
// whole roads 3-4, 5-6 and 7-8 shrunk the comb of those teeth is.
TEST(BlossomsTest, ShrunkWholePathsGiveCombsThatNoBlossomShows) {
    const int n = 9;
    const Roads roads = {{0, 1, 0.5}, {1, 2, 0.5}, {0, 2, 0.5}, {0, 3, 0.5}, {0, 4, 0.5},
                         {1, 5, 0.5}, {1, 6, 0.5}, {2, 7, 0.5}, {2, 8, 0.5}, {3, 4, 1.0},
                         {5, 6, 1.0}, {7, 8, 1.0}, {4, 5, 0.5}, {6, 7, 0.5}, {3, 8, 0.5}};
    EXPECT_GE(LeastBlossom(n, roads), 1.0);
    EXPECT_TRUE(ViolatedBlossoms(n, roads, kTolerance, 100, kNoStop).empty());
    const std::vector<Comb> combs = ViolatedCombsOfWholePaths(n, roads, kTolerance, 100, kNoStop);
    ASSERT_EQ(combs.size(), 1U);
    const Comb& comb = combs.front();
    test_support::ExpectWellFormedComb(comb);
    EXPECT_TRUE(comb.handle == (std::vector<int>{0, 1, 2}) ||
                comb.handle == (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(comb.teeth, (std::vector<std::vector<int>>{{0, 3, 4}, {1, 5, 6}, {2, 7, 8}}));
    EXPECT_NEAR(Used(comb, roads) - comb.limit, 0.5, 1e-9);
    ExpectEveryRoundTripKeepsTheLimit(comb, n);
}

// Random combs of the shape of the one above, towns numbered at random: an odd cycle of k
// handle towns at a half, each joined at a half to both ends of its own path of whole roads,
// and the paths joined end to end at a half. Each breaks its comb (handle and paths as teeth)
// by a half; every comb found must be well formed, violated and kept by every round trip.
TEST(BlossomsTest, CombsOfWholePathsAreViolatedAndValid) {
    std::mt19937_64 random(4242);
    for (int t = 0; t < 200; ++t) {
        const int k = 3 + 2 * (t % 3);
        std::vector<int> lengths;
        int n = k;
        for (int i = 0; i < k; ++i) {
            lengths.push_back(t < 20 ? 2 : 2 + static_cast<int>(random() % 3));
            n += lengths.back();
        }
        std::vector<int> label(static_cast<std::size_t>(n));
        std::iota(label.begin(), label.end(), 0);
        std::shuffle(label.begin(), label.end(), random);
        auto town = [&](int v) { return label[static_cast<std::size_t>(v)]; };
        Roads roads;
        std::vector<int> handle;
        std::vector<std::vector<int>> teeth;
        std::vector<std::pair<int, int>> ends;  // of each path
        int next = k;
        for (int i = 0; i < k; ++i) {
            roads.push_back({town(i), town((i + 1) % k), 0.5});
            handle.push_back(town(i));
            std::vector<int> tooth{town(i)};
            for (int step = 0; step < lengths[static_cast<std::size_t>(i)]; ++step) {
                tooth.push_back(town(next + step));
                if (step > 0) roads.push_back({town(next + step - 1), town(next + step), 1.0});
            }
            ends.emplace_back(town(next), town(next + lengths[static_cast<std::size_t>(i)] - 1));
            roads.push_back({town(i), ends.back().first, 0.5});
            roads.push_back({town(i), ends.back().second, 0.5});
            next += lengths[static_cast<std::size_t>(i)];
            std::sort(tooth.begin(), tooth.end());
            teeth.push_back(std::move(tooth));
        }
        for (int i = 0; i < k; ++i) {
            roads.push_back({ends[static_cast<std::size_t>(i)].second,
                             ends[static_cast<std::size_t>((i + 1) % k)].first, 0.5});
        }
        std::sort(handle.begin(), handle.end());
        std::sort(teeth.begin(), teeth.end());
        std::vector<int> outside;
        for (int v = 0; v < n; ++v) {
            if (!Holds(handle, v)) outside.push_back(v);
        }
        SCOPED_TRACE("comb " + std::to_string(t) + " of " + std::to_string(n) + " towns");
        // The paths found from the whole roads, or given as groups.
        std::vector<std::vector<int>> groups;
        for (const std::vector<int>& tooth : teeth) {
            groups.emplace_back();
            for (const int v : tooth) {
                if (!Holds(handle, v)) groups.back().push_back(v);
            }
        }
        for (const int v : handle) groups.push_back({v});
        const std::vector<Comb> combs =
            t % 2 == 0 ? ViolatedCombsOfWholePaths(n, roads, kTolerance, 100, kNoStop)
                       : ViolatedCombsOfGroups(n, roads, groups, kTolerance, 100, kNoStop);
        bool expected = false;
        for (const Comb& comb : combs) {
            test_support::ExpectWellFormedComb(comb);
            EXPECT_GT(Used(comb, roads), comb.limit + kTolerance);
            if (n <= 9) ExpectEveryRoundTripKeepsTheLimit(comb, n);
            if ((comb.handle == handle || comb.handle == outside) && comb.teeth == teeth) {
                expected = true;
            }
        }
        EXPECT_TRUE(expected);
    }
}

// Groups that are no tight sets still give well-formed combs that every round trip keeps:
// random partitions of random supports.
TEST(BlossomsTest, CombsOfAnyGroupsAreValid) {
    std::mt19937_64 random(99);
    int combs = 0;
    for (int t = 0; t < 1500; ++t) {
        const int n = 9;
        Roads roads;
        std::uniform_int_distribution<int> quarter(0, 4);
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                const double x = quarter(random) / 4.0;
                if (x > 0.0) roads.push_back({a, b, x});
            }
        }
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        // Groups of two, then towns alone.
        std::vector<std::vector<int>> groups;
        const int pairs = 1 + t % 3;
        for (int g = 0; g < n;) {
            const int size = g < 2 * pairs ? 2 : 1;
            groups.emplace_back(order.begin() + g, order.begin() + g + size);
            g += size;
        }
        for (const Comb& comb : ViolatedCombsOfGroups(n, roads, groups, kTolerance, 100, kNoStop)) {
            SCOPED_TRACE("table " + std::to_string(t));
            ++combs;
            test_support::ExpectWellFormedComb(comb);
            ExpectEveryRoundTripKeepsTheLimit(comb, n);
        }
    }
    EXPECT_GT(combs, 20);
}

}  // namespace
}  // namespace salesman::detail
