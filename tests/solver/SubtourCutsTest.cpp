#include "SubtourCuts.h"

#include <gtest/gtest.h>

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
