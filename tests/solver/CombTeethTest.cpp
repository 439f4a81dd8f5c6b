#include "CombTeeth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "CombShape.h"

namespace salesman {
namespace {

using detail::Comb;
using detail::SupportRoad;
using Towns = std::vector<int>;

const auto kNoStop = [](std::uint64_t) { return false; };

bool Holds(const Towns& set, int town) {
    return std::binary_search(set.begin(), set.end(), town);
}

// How often the comb counts the road a-b (a road in the handle and a tooth twice).
int Count(const Comb& comb, int a, int b) {
    int count = Holds(comb.handle, a) && Holds(comb.handle, b) ? 1 : 0;
    for (const Towns& tooth : comb.teeth) {
        if (Holds(tooth, a) && Holds(tooth, b)) ++count;
    }
    return count;
}

double Used(const Comb& comb, const std::vector<SupportRoad>& roads) {
    double used = 0.0;
    for (const SupportRoad& road : roads) used += road.x * Count(comb, road.a, road.b);
    return used;
}

// No round trip through n towns uses more roads of the comb than its limit.
void ExpectEveryRoundTripKeepsTheLimit(const Comb& comb, int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    do {
        int counted = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            counted += Count(comb, order[k], order[(k + 1) % order.size()]);
        }
        ASSERT_LE(counted, comb.limit);
    } while (std::next_permutation(order.begin() + 1, order.end()));
}

// Adds up the cycles' roads, each cycle with its weight.
std::vector<SupportRoad> Mix(const std::vector<std::pair<double, std::vector<Towns>>>& parts) {
    std::map<std::pair<int, int>, double> x;
    for (const auto& [weight, cycles] : parts) {
        for (const Towns& cycle : cycles) {
            for (std::size_t k = 0; k < cycle.size(); ++k) {
                const int a = cycle[k];
                const int b = cycle[(k + 1) % cycle.size()];
                x[{std::min(a, b), std::max(a, b)}] += weight;
            }
        }
    }
    std::vector<SupportRoad> roads;
    roads.reserve(x.size());
    for (const auto& [ends, value] : x) roads.push_back({ends.first, ends.second, value});
    return roads;
}

// Two triangles of halves, 0 1 2 and 3 4 5, joined by the whole paths i - (i + 6) - (i + 3):
// the comb of handle 0 1 2 with the teeth i, i + 6 cuts the point off by a half.
std::vector<SupportRoad> TwoTriangles() {
    std::vector<SupportRoad> roads;
    for (const auto& [a, b] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}) {
        roads.push_back({a, b, 0.5});
    }
    for (int i = 0; i < 3; ++i) {
        roads.push_back({i, i + 6, 1.0});
        roads.push_back({i + 3, i + 6, 1.0});
    }
    return roads;
}

TEST(CombTeethTest, TeethGrowAroundATriangleAndAHandleOneTownOffMovesBack) {
    const int n = 9;
    const std::vector<SupportRoad> roads = TwoTriangles();
    for (const Towns& handle : {Towns{0, 1, 2}, Towns{0, 1, 2, 3}, Towns{0, 1}}) {
        SCOPED_TRACE(::testing::PrintToString(handle));
        const std::vector<Comb> found =
            detail::CombsAroundHandles(n, roads, {handle}, {}, 1e-4, 10, kNoStop);
        ASSERT_EQ(found.size(), 1U);
        const Comb& comb = found[0];
        test_support::ExpectWellFormedComb(comb);
        EXPECT_NEAR(Used(comb, roads) - comb.limit, 0.5, 1e-9);
        ExpectEveryRoundTripKeepsTheLimit(comb, n);
    }
    // With the paths given as sets, the teeth may be those or the whole roads: as violated.
    const std::vector<Comb> found = detail::CombsAroundHandles(
        n, roads, {{3, 4, 5}}, {{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}, 1e-4, 10, kNoStop);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].handle, (Towns{3, 4, 5}));
    EXPECT_NEAR(Used(found[0], roads) - found[0].limit, 0.5, 1e-9);
}

TEST(CombTeethTest, FractionalComponentsAreTheOddCyclesOfHalves) {
    const std::vector<std::vector<int>> components =
        detail::FractionalComponents(9, TwoTriangles());
    EXPECT_EQ(components, (std::vector<Towns>{{0, 1, 2}, {3, 4, 5}}));
}

// A random set of towns of the given size.
Towns RandomSet(int n, int size, std::mt19937& random) {
    Towns towns(static_cast<std::size_t>(n));
    std::iota(towns.begin(), towns.end(), 0);
    std::shuffle(towns.begin(), towns.end(), random);
    towns.resize(static_cast<std::size_t>(size));
    std::sort(towns.begin(), towns.end());
    return towns;
}

// The towns in random order cut into cycles of three or more.
std::vector<Towns> RandomCycles(int n, std::mt19937& random, bool one) {
    Towns order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Towns> cycles;
    std::size_t from = 0;
    while (from < order.size()) {
        std::size_t size = order.size() - from;
        if (!one && size >= 6 && random() % 2 == 0) size = 3 + random() % (size - 5);
        cycles.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(from),
                            order.begin() + static_cast<std::ptrdiff_t>(from + size));
        from += size;
    }
    return cycles;
}

// Points mixed from several cycle covers (the degrees stay at two) with random handles and
// sets: every comb found has the comb's shape, is violated as reported, and holds for every
// round trip. Mixed from round trips alone, a point breaks no valid inequality, so none may be
// found there.
TEST(CombTeethTest, EveryCombGrownOnRandomPointsIsValidAndNoneCutsOffAMixOfRoundTrips) {
    std::mt19937 random(20261216);
    int found = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const int n = 6 + static_cast<int>(random() % 4);
        const bool tours = trial % 3 == 0;
        const int count = 2 + static_cast<int>(random() % 3);
        std::vector<std::pair<double, std::vector<Towns>>> parts;
        parts.reserve(static_cast<std::size_t>(count));
        std::vector<double> weights(static_cast<std::size_t>(count));
        for (double& w : weights) w = 1.0 + static_cast<double>(random() % 4);
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        for (const double w : weights)
            parts.emplace_back(w / total, RandomCycles(n, random, tours));
        const std::vector<SupportRoad> roads = Mix(parts);
        std::vector<Towns> handles;
        std::vector<Towns> sets;
        for (int k = 0; k < 6; ++k) {
            handles.push_back(RandomSet(
                n, 2 + static_cast<int>(random() % static_cast<unsigned>(n - 3)), random));
            sets.push_back(RandomSet(n, 2 + static_cast<int>(random() % 3), random));
        }
        for (const auto& part : parts) {
            for (const Towns& cycle : part.second) {
                Towns sorted = cycle;
                std::sort(sorted.begin(), sorted.end());
                handles.push_back(sorted);
                if (sorted.size() < static_cast<std::size_t>(n)) sets.push_back(sorted);
            }
        }
        for (const Towns& component : detail::FractionalComponents(n, roads)) {
            handles.push_back(component);
        }
        const std::vector<Comb> combs =
            detail::CombsAroundHandles(n, roads, handles, sets, 1e-4, 100, kNoStop);
        SCOPED_TRACE(trial);
        if (tours) {
            EXPECT_TRUE(combs.empty());
            continue;
        }
        for (const Comb& comb : combs) {
            test_support::ExpectWellFormedComb(comb);
            EXPECT_GT(Used(comb, roads), comb.limit + 1e-4);
            ExpectEveryRoundTripKeepsTheLimit(comb, n);
            ++found;
        }
    }
    // The mixes of cycle covers do call for combs.
    EXPECT_GE(found, 8);
}

}  // namespace
}  // namespace salesman
