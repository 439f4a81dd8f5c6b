#include "CutPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace salesman::detail {
namespace {

using TownRoads = std::vector<std::vector<std::pair<int, double>>>;

// The left side of a cut at x, from the definitions alone: the roads crossing S, or every road
// the comb counts (a road in the handle and a tooth twice).
double Activity(const Cut& cut, const Comb* comb, const std::vector<SupportRoad>& roads) {
    double activity = 0.0;
    for (const SupportRoad& road : roads) {
        if (comb == nullptr) {
            if (cut.in[static_cast<std::size_t>(road.a)] !=
                cut.in[static_cast<std::size_t>(road.b)])
                activity += road.x;
            continue;
        }
        ForEachCountedRoad(*comb, [&](int a, int b) {
            if ((a == road.a && b == road.b) || (a == road.b && b == road.a)) activity += road.x;
        });
    }
    return activity;
}

// A random comb: a handle, an odd number of teeth, the larger ones disjoint, the ones of two
// towns free to share towns with each other.
Comb RandomComb(std::mt19937_64& random, int n) {
    std::vector<int> towns(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) towns[static_cast<std::size_t>(v)] = v;
    std::shuffle(towns.begin(), towns.end(), random);
    const std::size_t handleSize = 2 + random() % static_cast<std::uint64_t>(n / 2 - 1);
    Comb comb;
    comb.handle.assign(towns.begin(), towns.begin() + static_cast<std::ptrdiff_t>(handleSize));
    std::vector<int> outside(towns.begin() + static_cast<std::ptrdiff_t>(handleSize), towns.end());
    std::sort(comb.handle.begin(), comb.handle.end());
    // One large tooth of two towns inside and two outside, then pairs across.
    comb.teeth.push_back({comb.handle[0], comb.handle[1], outside[0], outside[1]});
    std::sort(comb.teeth[0].begin(), comb.teeth[0].end());
    const std::size_t pairs = 2 + 2 * (random() % 2);
    for (std::size_t k = 0; k < pairs; ++k) {
        const int h = comb.handle[random() % comb.handle.size()];
        const int o = outside[2 + random() % (outside.size() - 2)];
        comb.teeth.push_back({std::min(h, o), std::max(h, o)});
    }
    std::sort(comb.teeth.begin(), comb.teeth.end());
    comb.teeth.erase(std::unique(comb.teeth.begin(), comb.teeth.end()), comb.teeth.end());
    if (comb.teeth.size() % 2 == 0) comb.teeth.pop_back();
    comb.limit =
        static_cast<int>(comb.handle.size()) + 3 - static_cast<int>(comb.teeth.size() + 1) / 2;
    for (std::size_t k = 1; k < comb.teeth.size(); ++k) ++comb.limit;
    return comb;
}

// The roads a cut finds from its own towns, and the pool's choice of violated cuts, agree with
// the definitions on random supports: subtour sets of either size, combs whose teeth of two
// towns overlap and a large tooth that shares the handle's roads.
TEST(CutPoolTest, ActivitiesAndViolatedCutsFollowTheDefinitions) {
    std::mt19937_64 random(77);
    int violated = 0;
    int kept = 0;
    for (int t = 0; t < 300; ++t) {
        const int n = 8 + t % 9;
        std::vector<SupportRoad> roads;
        std::bernoulli_distribution present(0.4);
        std::uniform_int_distribution<int> quarter(1, 4);
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                if (present(random)) roads.push_back({a, b, quarter(random) / 4.0});
            }
        }
        TownRoads towns(static_cast<std::size_t>(n));
        for (const SupportRoad& road : roads) {
            towns[static_cast<std::size_t>(road.a)].emplace_back(road.b, road.x);
            towns[static_cast<std::size_t>(road.b)].emplace_back(road.a, road.x);
        }
        std::vector<Cut> cuts;
        std::vector<Comb> combs;
        std::vector<double> expected;
        for (int k = 0; k < 6; ++k) {
            std::vector<char> set(static_cast<std::size_t>(n), 0);
            for (int v = 1; v < n; ++v)
                set[static_cast<std::size_t>(v)] = random() % 4 < (k % 2 == 0 ? 1U : 3U) ? 1 : 0;
            cuts.push_back(SubtourCut(set));
            expected.push_back(Activity(cuts.back(), nullptr, roads));
            combs.push_back(RandomComb(random, n));
            cuts.push_back(CombCut(combs.back(), n));
            expected.push_back(Activity(cuts.back(), &combs.back(), roads));
        }
        CutPool pool(cuts.size());
        std::vector<std::vector<int>> violatedKeys;
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            SCOPED_TRACE("table " + std::to_string(t) + ", cut " + std::to_string(k));
            double activity = 0.0;
            cuts[k].ForEachRoad(towns, [&](const std::pair<int, double>& road, double value) {
                activity += value * road.second;
            });
            EXPECT_NEAR(activity, expected[k], 1e-9);
            if (cuts[k].ViolatedBy(expected[k], 1e-6)) violatedKeys.push_back(cuts[k].key);
            pool.Keep(cuts[k]);
        }
        std::vector<std::vector<int>> taken;
        for (const Cut& cut : pool.TakeViolated(roads, 1e-6)) taken.push_back(cut.key);
        std::sort(taken.begin(), taken.end());
        std::sort(violatedKeys.begin(), violatedKeys.end());
        EXPECT_EQ(taken, violatedKeys) << "table " << t;
        EXPECT_EQ(pool.Size(), cuts.size() - taken.size());
        violated += static_cast<int>(taken.size());
        kept += static_cast<int>(pool.Size());
    }
    EXPECT_GT(violated, 100);
    EXPECT_GT(kept, 100);
}

// A full pool lets its oldest cut go first.
TEST(CutPoolTest, FullPoolDropsTheOldest) {
    CutPool pool(2);
    const std::vector<SupportRoad> none;
    for (int k = 1; k <= 3; ++k) {
        std::vector<char> set(4, 0);
        set[static_cast<std::size_t>(k)] = 1;
        pool.Keep(SubtourCut(set));
    }
    ASSERT_EQ(pool.Size(), 2U);
    // With no road at all every subtour inequality is violated: both come back.
    std::vector<std::vector<int>> keys;
    for (const Cut& cut : pool.TakeViolated(none, 1e-6)) keys.push_back(cut.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::vector<int>>{{0, 2}, {0, 3}}));
    EXPECT_EQ(pool.Size(), 0U);
}

}  // namespace
}  // namespace salesman::detail
