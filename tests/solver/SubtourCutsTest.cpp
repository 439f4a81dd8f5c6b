#include "SubtourCuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace salesman::detail {
namespace {

double CutValue(const std::vector<SupportRoad>& roads, const std::vector<char>& in) {
    double value = 0.0;
    for (const SupportRoad& road : roads) {
        if (in[static_cast<std::size_t>(road.a)] != in[static_cast<std::size_t>(road.b)])
            value += road.x;
    }
    return value;
}

const auto kNoStop = [](std::uint64_t) { return false; };

// Exactness against every set of towns: whenever some subtour inequality is violated by more
// than the tolerance, a violated one is found, and every set found is violated, holds no town 0
// and is no empty set. Random supports, with and without the degree equations, test the
// shrinking of groups as much as the flows.
TEST(SubtourCutsTest, FindsAViolatedSetWheneverOneExists) {
    const double tolerance = 1e-4;
    std::mt19937_64 random(2026);
    int violatedTables = 0;
    for (int t = 0; t < 4000; ++t) {
        const int n = 3 + t % 7;
        std::vector<SupportRoad> roads;
        std::uniform_int_distribution<int> quarter(0, 4);
        std::bernoulli_distribution present(0.5);
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                if (!present(random)) continue;
                const double x = t % 2 == 0 ? quarter(random) / 4.0
                                            : std::uniform_real_distribution<double>(0, 1)(random);
                if (x > 0.0) roads.push_back({a, b, x});
            }
        }
        double least = 1e9;
        for (std::uint32_t mask = 1; mask < (1U << n); mask += 2) {  // town 0 always inside
            if (mask == (1U << n) - 1) continue;
            std::vector<char> in(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v)
                in[static_cast<std::size_t>(v)] = static_cast<char>((mask >> v) & 1U);
            least = std::min(least, CutValue(roads, in));
        }
        const auto sets =
            ViolatedSubtours(n, roads, tolerance, static_cast<std::size_t>(n), kNoStop);
        const std::string what =
            "table " + std::to_string(t) + ", least cut " + std::to_string(least);
        if (least < 2.0 - tolerance - 1e-9) {
            ++violatedTables;
            EXPECT_FALSE(sets.empty()) << what;
        }
        for (const std::vector<char>& set : sets) {
            ASSERT_EQ(set.size(), static_cast<std::size_t>(n)) << what;
            EXPECT_EQ(set[0], 0) << what;
            int inside = 0;
            for (const char c : set) inside += c;
            EXPECT_GT(inside, 0) << what;
            EXPECT_LT(CutValue(roads, set), 2.0 - tolerance + 1e-9) << what;
        }
    }
    EXPECT_GT(violatedTables, 1000);
}

// On a connected support that does not shrink, every town that some violated set holds is held
// by a set found, one of its least cuts from town 0: the flows take the towns already shown to
// be joined to town 0 by the target as part of the source, which must lose no cut below the
// target. Whole and fractional supports, checked against every set.
TEST(SubtourCutsTest, EveryTownOfAViolatedSetIsInOneFound) {
    const double tolerance = 1e-4;
    std::mt19937_64 random(88);
    int separated = 0;
    for (int t = 0; t < 3000; ++t) {
        const int n = 4 + t % 8;
        std::vector<SupportRoad> roads;
        std::uniform_int_distribution<int> half(0, 2);
        std::bernoulli_distribution present(0.45);
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                if (!present(random)) continue;
                const double x = t % 2 == 0 ? half(random) / 2.0
                                            : std::uniform_real_distribution<double>(0, 1)(random);
                if (x > 0.0) roads.push_back({a, b, x});
            }
        }
        // The least cut between town 0 and each other town.
        std::vector<double> least(static_cast<std::size_t>(n), 1e9);
        for (std::uint32_t mask = 2; mask < (1U << n); mask += 2) {  // town 0 always outside
            std::vector<char> in(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v)
                in[static_cast<std::size_t>(v)] = static_cast<char>((mask >> v) & 1U);
            const double value = CutValue(roads, in);
            for (int v = 1; v < n; ++v) {
                if (in[static_cast<std::size_t>(v)] != 0)
                    least[static_cast<std::size_t>(v)] =
                        std::min(least[static_cast<std::size_t>(v)], value);
            }
        }
        // A support in pieces gives its pieces alone, and towns that shrink into one stand
        // for each other: only connected supports where no two towns shrink are checked.
        if (*std::min_element(least.begin() + 1, least.end()) == 0.0) continue;
        std::vector<double> degree(static_cast<std::size_t>(n), 0.0);
        for (const SupportRoad& road : roads) {
            degree[static_cast<std::size_t>(road.a)] += road.x;
            degree[static_cast<std::size_t>(road.b)] += road.x;
        }
        if (std::any_of(roads.begin(), roads.end(), [&](const SupportRoad& road) {
                return 2.0 * road.x >= std::max(degree[static_cast<std::size_t>(road.a)],
                                                degree[static_cast<std::size_t>(road.b)]) -
                                           1e-6;
            }))
            continue;
        const auto sets =
            ViolatedSubtours(n, roads, tolerance, static_cast<std::size_t>(n), kNoStop);
        for (int v = 1; v < n; ++v) {
            if (least[static_cast<std::size_t>(v)] >= 2.0 - tolerance - 1e-9) continue;
            ++separated;
            // The set of the flow to v is a least cut between town 0 and v.
            double best = 1e9;
            for (const std::vector<char>& set : sets) {
                if (set[static_cast<std::size_t>(v)] != 0)
                    best = std::min(best, CutValue(roads, set));
            }
            EXPECT_LT(best, least[static_cast<std::size_t>(v)] + 1e-9)
                << "table " << t << ", town " << v << ", least cut "
                << least[static_cast<std::size_t>(v)];
        }
    }
    EXPECT_GT(separated, 3000);
}

// Two triangles of whole roads joined by two roads of one half: the cut between them is 1, and
// the shrinking must keep the two triangles apart.
TEST(SubtourCutsTest, TwoTrianglesJoinedWeaklyAreOneCut) {
    const std::vector<SupportRoad> roads = {{0, 1, 1.0}, {1, 2, 0.5}, {2, 0, 1.0}, {3, 4, 1.0},
                                            {4, 5, 0.5}, {5, 3, 1.0}, {1, 4, 0.5}, {2, 5, 0.5}};
    const auto sets = ViolatedSubtours(6, roads, 1e-4, 6, kNoStop);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0], (std::vector<char>{0, 0, 0, 1, 1, 1}));
    // A round trip violates none.
    const std::vector<SupportRoad> tour = {{0, 1, 1.0}, {1, 2, 1.0}, {2, 3, 1.0},
                                           {3, 4, 1.0}, {4, 5, 1.0}, {5, 0, 1.0}};
    EXPECT_TRUE(ViolatedSubtours(6, tour, 1e-4, 6, kNoStop).empty());
}

}  // namespace
}  // namespace salesman::detail
