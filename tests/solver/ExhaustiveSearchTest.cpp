#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ExhaustiveSearch.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

const RoundTrip kNone{};

struct Case {
    const char* what;
    LegMatrix legs;
    RoundTrip expected;
};

TEST(ExhaustiveSearchTest, FindsTheFirstOfTheShortestRoundTrips) {
    const Case cases[] = {
        {"three towns, every road 1", Legs({{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}), Found(3, {1, 2, 3})},
        {"only 1->3->2->1 exists", Legs({{0, X, 15}, {12, 0, X}, {X, 20, 0}}),
         Found(47, {1, 3, 2})},
        {"no roads at all", Legs({{0, X, X}, {X, 0, X}, {X, X, 0}}), kNone},
        {"routes through all towns but none returns to its start",
         Legs({{0, 1, X, X}, {X, 0, 1, X}, {X, X, 0, 1}, {X, X, X, 0}}), kNone},
        {"a town that cannot be left", Legs({{0, 1, 1}, {1, 0, 1}, {X, X, 0}}), kNone},
        {"roads of length 0 are roads", Legs({{X, 0, 0}, {0, X, 0}, {0, 0, X}}),
         Found(0, {1, 2, 3})},
        // 1-2-4-3 and its reverse 1-3-4-2 are the shortest; the lower second town is shown.
        {"a round trip and its reverse",
         Legs({{0, 1, 1, 9}, {1, 0, 5, 1}, {1, 5, 0, 1}, {9, 1, 1, 0}}), Found(4, {1, 2, 4, 3})},
        // The only round trips are 1-2-4-3 and 1-3-2-4 (and their rotations), both of total 4.
        {"two different round trips of equal total",
         Legs({{0, 1, 1, X}, {X, 0, X, 1}, {1, 1, 0, X}, {1, X, 1, 0}}), Found(4, {1, 2, 4, 3})},
        {"a shorter round trip met later replaces the first",
         Legs({{0, 5, 1}, {1, 0, 5}, {5, 1, 0}}), Found(3, {1, 3, 2})},
        {"one town, its diagonal is the closing road", Legs({{0}}), Found(0, {1})},
        {"one town with a diagonal of 5", Legs({{5}}), Found(5, {1})},
        {"one town without a road to itself", Legs({{X}}), kNone},
        {"two towns", Legs({{0, 3}, {4, 0}}), Found(7, {1, 2})},
        {"two towns, one way only", Legs({{0, 3}, {X, 0}}), kNone},
        {"no towns", LegMatrix(0), kNone},
        {"a negative count", LegMatrix(-4), kNone},
        // The first round trip met is negative; a later, longer one must not replace it.
        {"negative total first", Legs({{0, -10, 1}, {1, 0, 1}, {1, 1, 0}}), Found(-8, {1, 2, 3})},
        {"negative total later", Legs({{0, 4, 1}, {-5, 0, 1}, {1, 1, 0}}), Found(-3, {1, 3, 2})},
        // A total of exactly -1 is a round trip, not "none found yet".
        {"total of -1", Legs({{0, -3, 0}, {1, 0, 1}, {1, 1, 0}}), Found(-1, {1, 2, 3})},
        {"lengths near the 32-bit limit", Legs({{0, kMax, kMax}, {kMax, 0, kMax}, {kMax, kMax, 0}}),
         Found(3 * std::int64_t{kMax}, {1, 2, 3})},
        {"the most negative lengths", Legs({{0, -kMax - 1}, {-kMax - 1, 0}}),
         Found(-2 * (std::int64_t{kMax} + 1), {1, 2})},
    };
    for (const auto& c : cases) {
        const RoundTrip trip = ExhaustiveSearch(c.legs);
        EXPECT_EQ(trip.found, c.expected.found) << c.what;
        EXPECT_EQ(trip.total, c.expected.total) << c.what;
        EXPECT_EQ(trip.towns, c.expected.towns) << c.what;
        EXPECT_FALSE(trip.stopped) << c.what;
    }
}

// The enumeration as the window program first described it: recursion with a copy of the
// route per level, every start town, every candidate 1..n, the total summed at completion.
// Written independently of the search under test so that the two can be compared.
class LiteralEnumeration {
public:
    explicit LiteralEnumeration(const LegMatrix& legs) : legs_(legs), n_(legs.Size()) {}

    RoundTrip Run() {
        for (int s = 1; s <= n_; ++s) Step(1, std::vector<int>{0, s});
        return best_;
    }

private:
    void Step(int k, std::vector<int> route) {
        if (k < n_) {
            route.resize(static_cast<std::size_t>(n_) + 1);
            for (int i = 1; i <= n_; ++i) {
                bool placed = false;
                for (int j = 1; j <= k; ++j) placed = placed || route[Idx(j)] == i;
                if (placed || legs_.At(route[Idx(k)], i) == X) continue;
                route[Idx(k + 1)] = i;
                Step(k + 1, route);
            }
            return;
        }
        if (legs_.At(route[Idx(n_)], route[1]) == X) return;
        std::int64_t total = legs_.At(route[Idx(n_)], route[1]);
        for (int j = 1; j < n_; ++j) total += legs_.At(route[Idx(j)], route[Idx(j + 1)]);
        if (!best_.found || total < best_.total) {
            best_ = Found(total, std::vector<int>(route.begin() + 1, route.begin() + n_ + 1));
        }
    }
    static std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

    const LegMatrix& legs_;
    int n_;
    RoundTrip best_;
};

TEST(ExhaustiveSearchTest, AgreesWithTheLiteralEnumerationOnRandomTables) {
    std::mt19937 random(20261215);
    struct Kind {
        std::int32_t low, high;
        double roadChance;
    };
    // Tiny ranges give many ties; sparse tables often have no round trip; the wide ranges
    // take in negative lengths and the 32-bit limits.
    const Kind kinds[] = {{0, 2, 1.0},    {0, 3, 0.5},           {-3, 3, 0.8},
                          {0, 100, 0.35}, {kMax - 2, kMax, 0.9}, {-kMax - 1, kMax, 0.7}};
    int withTrip = 0;
    int without = 0;
    for (int round = 0; round < 60; ++round) {
        for (const Kind& kind : kinds) {
            const int n = 1 + static_cast<int>(random() % 7);
            std::uniform_int_distribution<std::int32_t> length(kind.low, kind.high);
            std::bernoulli_distribution road(kind.roadChance);
            LegMatrix legs(n);
            for (int a = 1; a <= n; ++a) {
                for (int b = 1; b <= n; ++b) legs.Set(a, b, road(random) ? length(random) : X);
            }
            const RoundTrip expected = LiteralEnumeration(legs).Run();
            ASSERT_EQ(ExhaustiveSearch(legs), expected) << "round " << round << ", n " << n;
            (expected.found ? withTrip : without) += 1;
        }
    }
    // Both outcomes must be well represented for the comparison to mean something.
    EXPECT_GT(withTrip, 100);
    EXPECT_GT(without, 30);
}

TEST(ExhaustiveSearchTest, ThousandTownsNeedNoDeepStack) {
    const int n = 1000;
    LegMatrix none(n);
    EXPECT_EQ(ExhaustiveSearch(none), kNone);

    // A one-way ring 1 -> 2 -> ... -> 1000 -> 1 of the longest roads: one round trip, 1000
    // levels deep, whose total needs more than 32 bits.
    LegMatrix ring(n);
    for (int a = 1; a <= n; ++a) ring.Set(a, a % n + 1, kMax);
    const RoundTrip trip = ExhaustiveSearch(ring);
    ASSERT_TRUE(trip.found);
    EXPECT_EQ(trip.total, std::int64_t{kMax} * n);
    ASSERT_EQ(trip.towns.size(), static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) ASSERT_EQ(trip.towns[static_cast<std::size_t>(j)], j + 1);

    // The same chain without the road back to town 1.
    ring.Set(n, 1, X);
    EXPECT_EQ(ExhaustiveSearch(ring), kNone);
}

TEST(ExhaustiveSearchTest, StopFlag) {
    const int n = 14;  // 14! routes: it ends only if the flag is obeyed
    LegMatrix full(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) full.Set(a, b, a == b ? 0 : (a * 7 + b * 3) % 11);
    }
    const std::atomic<bool> stop{true};
    const RoundTrip stopped = ExhaustiveSearch(full, &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.found);
    EXPECT_TRUE(stopped.towns.empty());

    // A flag that stays false changes nothing.
    const LegMatrix small = Legs({{0, 5, 1}, {1, 0, 5}, {5, 1, 0}});
    const std::atomic<bool> go{false};
    EXPECT_EQ(ExhaustiveSearch(small, &go), Found(3, {1, 3, 2}));
}

}  // namespace
}  // namespace salesman
