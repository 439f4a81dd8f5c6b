#include "Blossoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace salesman {
namespace {

using detail::Blossom;
using Roads = std::vector<std::pair<int, int>>;

// Roads of the blossom's left side that the given roads use.
int Counted(const Blossom& blossom, const Roads& roads) {
    auto inHandle = [&](int t) {
        return std::binary_search(blossom.handle.begin(), blossom.handle.end(), t);
    };
    int counted = 0;
    for (const auto& [a, b] : roads) {
        if (inHandle(a) && inHandle(b)) ++counted;
        for (const auto& [h, o] : blossom.teeth) {
            if ((a == h && b == o) || (a == o && b == h)) ++counted;
        }
    }
    return counted;
}

// The shape every blossom must have: an odd number of at least three teeth, each from the
// handle to a town outside it, no two sharing a town, and the limit that goes with them.
void ExpectWellFormed(const Blossom& blossom) {
    ASSERT_TRUE(std::is_sorted(blossom.handle.begin(), blossom.handle.end()));
    const std::size_t t = blossom.teeth.size();
    EXPECT_GE(t, 3U);
    EXPECT_EQ(t % 2, 1U);
    std::vector<int> towns;
    for (const auto& [h, o] : blossom.teeth) {
        EXPECT_TRUE(std::binary_search(blossom.handle.begin(), blossom.handle.end(), h));
        EXPECT_FALSE(std::binary_search(blossom.handle.begin(), blossom.handle.end(), o));
        towns.push_back(h);
        towns.push_back(o);
    }
    std::sort(towns.begin(), towns.end());
    EXPECT_EQ(std::adjacent_find(towns.begin(), towns.end()), towns.end()) << "teeth share a town";
    EXPECT_EQ(blossom.limit, static_cast<int>(blossom.handle.size() + (t - 1) / 2));
}

// No round trip through n towns uses more roads of the blossom than its limit.
void ExpectEveryRoundTripKeepsTheLimit(const Blossom& blossom, int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    do {
        Roads roads;
        for (std::size_t k = 0; k < order.size(); ++k) {
            roads.emplace_back(order[k], order[(k + 1) % order.size()]);
        }
        ASSERT_LE(Counted(blossom, roads), blossom.limit);
    } while (std::next_permutation(order.begin() + 1, order.end()));
}

TEST(BlossomsTest, FractionalPointOfTwoTrianglesGivesTheirBlossom) {
    // Two triangles of halves joined by three whole roads: every town has degree two, every
    // group of towns is left at least twice, and only the blossom cuts the point off.
    const int n = 6;
    std::vector<double> x(static_cast<std::size_t>(n * n), 0.0);
    auto set = [&](int a, int b, double v) {
        x[static_cast<std::size_t>(a * n + b)] = v;
        x[static_cast<std::size_t>(b * n + a)] = v;
    };
    for (const auto& [a, b] : Roads{{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}) set(a, b, 0.5);
    for (const auto& [a, b] : Roads{{0, 3}, {1, 4}, {2, 5}}) set(a, b, 1.0);
    const std::vector<Blossom> found = detail::FindBrokenBlossoms(x, n);
    ASSERT_EQ(found.size(), 2U);  // each triangle a handle
    EXPECT_EQ(found[0].handle, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(found[0].teeth, (Roads{{0, 3}, {1, 4}, {2, 5}}));
    EXPECT_EQ(found[1].handle, (std::vector<int>{3, 4, 5}));
    for (const Blossom& blossom : found) {
        ExpectWellFormed(blossom);
        ExpectEveryRoundTripKeepsTheLimit(blossom, n);
    }
}

TEST(BlossomsTest, WholeRoundTripBreaksNoBlossom) {
    const int n = 7;
    std::vector<double> x(static_cast<std::size_t>(n * n), 0.0);
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        x[static_cast<std::size_t>(k * n + next)] = x[static_cast<std::size_t>(next * n + k)] = 1.0;
    }
    EXPECT_TRUE(detail::FindBrokenBlossoms(x, n).empty());
}

}  // namespace
}  // namespace salesman
