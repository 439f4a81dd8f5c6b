#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BranchAndBound.h"
#include "BranchAndCut.h"
#include "ExhaustiveSearch.h"
#include "FastSearch.h"
#include "SearchCore.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

std::string Describe(const LegMatrix& legs) {
    std::string text = "n=" + std::to_string(legs.Size()) + "\n";
    for (int a = 1; a <= legs.Size(); ++a) {
        for (int b = 1; b <= legs.Size(); ++b) text += std::to_string(legs.At(a, b)) + " ";
        text += "\n";
    }
    return text;
}

std::string Describe(const RoundTrip& trip) {
    std::string text = trip.found ? "found " + std::to_string(trip.total) + ":" : "none";
    for (const int t : trip.towns) text += " " + std::to_string(t);
    return text + (trip.stopped ? " (stopped)" : "");
}

const SearchMethod kMethods[] = {SearchMethod::kAuto, SearchMethod::kHeldKarp,
                                 SearchMethod::kBranchAndBound, SearchMethod::kTwinTowns,
                                 SearchMethod::kBranchAndCut};

void ExpectSameAsReference(const LegMatrix& legs, const std::string& what) {
    const RoundTrip expected = ExhaustiveSearch(legs);
    for (const SearchMethod method : kMethods) {
        SearchControl control;
        control.method = method;
        const RoundTrip actual = FindShortestRoundTrip(legs, control);
        ASSERT_EQ(actual, expected) << what << " method " << static_cast<int>(method) << "\n"
                                    << Describe(legs) << "expected " << Describe(expected)
                                    << "\nactual   " << Describe(actual);
        if (expected.found) {
            EXPECT_TRUE(control.boundKnown);
            EXPECT_EQ(control.lowerBound, expected.total) << what;
        }
    }
}

// Small tables where the answer turns on one rule each.
TEST(FastSearchTest, EdgeCasesGiveTheReferenceAnswer) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::int32_t>> rows;
    };
    const Case cases[] = {
        {"no towns", {}},
        {"one town, diagonal road", {{0}}},
        {"one town, no diagonal road", {{X}}},
        {"one town, negative diagonal", {{-7}}},
        {"two towns", {{X, 4}, {9, X}}},
        {"two towns, one way only", {{0, 4}, {X, 0}}},
        {"three towns all ones", {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
        {"one-way ring 1-3-2", {{0, X, 5}, {7, 0, X}, {X, 3, 0}}},
        {"no roads", {{X, X, X}, {X, X, X}, {X, X, X}}},
        {"path without the closing road", {{0, 1, X, X}, {X, 0, 1, X}, {X, X, 0, 1}, {X, X, X, 0}}},
        {"unreachable town", {{0, 1, 1, X}, {1, 0, 1, X}, {1, 1, 0, X}, {X, X, X, 0}}},
        {"zeros everywhere", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"negative lengths", {{0, -5, 3, -2}, {-3, 0, -8, 4}, {6, -4, 0, -9}, {-2, 5, -6, 0}}},
        {"huge lengths",
         {{0, kMax, kMax, kMax},
          {kMax, 0, kMax, kMax},
          {kMax, kMax, 0, kMax},
          {kMax, kMax, kMax, 0}}},
        {"symmetric tie: direction with the lower second town",
         {{0, 2, 1, 2}, {2, 0, 2, 1}, {1, 2, 0, 2}, {2, 1, 2, 0}}},
    };
    for (const Case& c : cases) ExpectSameAsReference(Legs(c.rows), c.what);
}

struct Family {
    const char* name;
    double missing;  // share of roads left out
    std::int32_t low;
    std::int32_t high;
    bool symmetric;
    bool copies = false;  // some towns copy another one's roads: towns at one place
};

const Family kFamilies[] = {
    {"asymmetric full", 0.0, 0, 100, false},
    {"asymmetric sparse", 0.5, 0, 100, false},
    {"asymmetric ties", 0.1, 0, 2, false},
    {"asymmetric negative", 0.1, -20, 20, false},
    {"asymmetric huge", 0.1, kMax - 50, kMax, false},
    {"symmetric full", 0.0, 0, 1000, true},
    {"symmetric sparse", 0.45, 0, 50, true},
    {"symmetric ties", 0.0, 0, 1, true},
    {"symmetric zeros and negatives", 0.2, -3, 3, true},
    {"symmetric huge", 0.0, kMax - 3, kMax, true},
    {"very sparse", 0.75, 0, 9, false},
    {"asymmetric towns at one place", 0.1, 0, 30, false, true},
};

LegMatrix RandomLegs(std::mt19937_64& random, const Family& family, int n) {
    LegMatrix legs(n);
    std::uniform_int_distribution<std::int32_t> length(family.low, family.high);
    std::bernoulli_distribution missing(family.missing);
    for (int a = 1; a <= n; ++a) {
        for (int b = family.symmetric ? a : 1; b <= n; ++b) {
            const std::int32_t leg = missing(random) ? X : length(random);
            legs.Set(a, b, leg);
            if (family.symmetric) legs.Set(b, a, leg);
        }
    }
    if (family.copies) {
        // Town b takes the roads of an earlier town a; the two roads between them are mostly
        // equal (often zero), sometimes not.
        std::uniform_int_distribution<int> between(-1, 2);
        for (int b = 2; b <= n; ++b) {
            if (!std::bernoulli_distribution(0.4)(random)) continue;
            const int a = std::uniform_int_distribution<int>(1, b - 1)(random);
            for (int x = 1; x <= n; ++x) {
                if (x == a || x == b) continue;
                legs.Set(b, x, legs.At(a, x));
                legs.Set(x, b, legs.At(x, a));
            }
            const int leg = between(random);
            legs.Set(a, b, leg < 0 ? X : leg);
            legs.Set(b, a, leg == 2 ? 1 : legs.At(a, b));
        }
    }
    return legs;
}

// Tables per run: many in an optimised build, fewer under the sanitizers; the environment
// variable SALESMAN_DIFF_TABLES overrides both.
#ifdef NDEBUG
constexpr int kNineEvery = 20;
#else
constexpr int kNineEvery = 100;
#endif

int TableCount() {
    if (const char* text = std::getenv("SALESMAN_DIFF_TABLES")) return std::atoi(text);
#ifdef NDEBUG
    return 5000;
#else
    return 300;
#endif
}

void RunDifferential(std::uint64_t seed, int tables) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> size(1, 8);
    std::uniform_int_distribution<std::size_t> family(0, std::size(kFamilies) - 1);
    for (int t = 0; t < tables; ++t) {
        const Family& f = kFamilies[family(random)];
        // Nine and ten towns cost the reference up to 10! routes, so they come rarely and
        // ten only in sparse tables.
        int n = size(random);
        if (t % kNineEvery == 0) n = 9;
        if (t % (2 * kNineEvery) == 0 && f.missing >= 0.45) n = 10;
        const LegMatrix legs = RandomLegs(random, f, n);
        ExpectSameAsReference(legs, std::string(f.name) + " table " + std::to_string(t) + " seed " +
                                        std::to_string(seed));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(FastSearchTest, RandomTablesGiveTheReferenceAnswer) {
    RunDifferential(20261215, TableCount());
}

// A longer run with a fresh seed, only when asked for: SALESMAN_DIFF_FREE_SEED=1.
TEST(FastSearchTest, RandomTablesWithAFreeSeed) {
    if (std::getenv("SALESMAN_DIFF_FREE_SEED") == nullptr) {
        GTEST_SKIP() << "set SALESMAN_DIFF_FREE_SEED=1 (and SALESMAN_DIFF_TABLES) to run";
    }
    const std::uint64_t seed = std::random_device{}();
    std::cout << "free seed " << seed << "\n";
    RunDifferential(seed, TableCount());
}

LegMatrix RandomFull(int n, std::uint64_t seed, bool symmetric) {
    std::mt19937_64 random(seed);
    const Family family{"", 0.0, 0, 1000, symmetric};
    return RandomLegs(random, family, n);
}

// A stop before the search begins still gives the first round trip, which costs next to
// nothing on a full table, with its total; so does a stop on a table for the subsets method.
TEST(FastSearchTest, StopFlagEndsTheSearchWithTheBestSoFar) {
    for (const int n : {60, 15}) {
        const LegMatrix legs = RandomFull(n, 7, false);
        std::atomic<bool> stop{true};
        SearchControl control;
        control.stop = &stop;
        const RoundTrip trip = FindShortestRoundTrip(legs, control);
        EXPECT_TRUE(trip.stopped);
        ASSERT_TRUE(trip.found) << n;
        ASSERT_EQ(trip.towns.size(), static_cast<std::size_t>(n));
        std::vector<int> towns = trip.towns;
        std::sort(towns.begin(), towns.end());
        for (int k = 0; k < n; ++k) ASSERT_EQ(towns[static_cast<std::size_t>(k)], k + 1);
        std::int64_t total = 0;
        for (std::size_t k = 0; k < towns.size(); ++k) {
            total += legs.At(trip.towns[k], trip.towns[(k + 1) % towns.size()]);
        }
        EXPECT_EQ(total, trip.total) << n;
    }
}

TEST(FastSearchTest, ProgressReportsRoundTripsThatAddUpAndEndsProven) {
    // The twin towns of the 1-tree search on asymmetric tables never show in what is reported.
    for (const auto& [symmetric, method] :
         {std::pair{false, SearchMethod::kAuto}, std::pair{false, SearchMethod::kTwinTowns},
          std::pair{true, SearchMethod::kAuto}}) {
        const LegMatrix legs = RandomFull(30, 11, symmetric);
        SearchControl control;
        control.method = method;
        int reports = 0;
        control.onProgress = [&](const SearchProgress& progress) {
            ++reports;
            if (!progress.found) return;
            std::int64_t total = 0;
            const auto n = progress.bestTowns.size();
            ASSERT_EQ(n, 30U);
            for (std::size_t k = 0; k < n; ++k) {
                total += legs.At(progress.bestTowns[k], progress.bestTowns[(k + 1) % n]);
            }
            EXPECT_EQ(total, progress.bestTotal);
            if (progress.boundKnown) {
                EXPECT_LE(progress.lowerBound, progress.bestTotal);
            }
        };
        const RoundTrip trip = FindShortestRoundTrip(legs, control);
        EXPECT_TRUE(trip.found);
        EXPECT_FALSE(trip.stopped);
        EXPECT_GT(reports, 0);
        EXPECT_EQ(control.lowerBound, trip.total);
        EXPECT_GT(control.nodes, 0U);
        EXPECT_EQ(trip, FindShortestRoundTrip(legs)) << "method " << static_cast<int>(method);
    }
}

// One-way tables of 18 to 40 towns, beyond the enumeration, where the search left to itself
// brings in the twin towns and lets their bound thin out the roads of the assignment search:
// the same first round trip as the assignment search and the twins' linear programme alone.
// Ties and towns at one place make many round trips of least total, of which a road dropped
// one too many would lose the first.
TEST(FastSearchTest, OneWayTablesAgreeAcrossMethodsBeyondTheEnumeration) {
    const Family families[] = {
        {"asymmetric full", 0.0, 0, 100, false},
        {"asymmetric ties", 0.1, 0, 3, false},
        {"asymmetric sparse", 0.4, 0, 50, false},
        {"asymmetric towns at one place", 0.1, 0, 20, false, true},
    };
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<int> size(18, 40);
    for (const Family& family : families) {
        for (int t = 0; t < 6; ++t) {
            const LegMatrix legs = RandomLegs(random, family, size(random));
            SearchControl alone;
            alone.method = SearchMethod::kBranchAndBound;
            const RoundTrip expected = FindShortestRoundTrip(legs, alone);
            for (const SearchMethod method : {SearchMethod::kAuto, SearchMethod::kBranchAndCut}) {
                SearchControl control;
                control.method = method;
                const RoundTrip actual = FindShortestRoundTrip(legs, control);
                ASSERT_EQ(actual, expected) << family.name << " table " << t << " method "
                                            << static_cast<int>(method) << "\n"
                                            << Describe(legs) << "expected " << Describe(expected)
                                            << "\nactual   " << Describe(actual);
            }
        }
    }
}

// Symmetric tables of 14 to 18 towns, beyond the enumeration, where the linear programme's bound
// at the root stays below the least total (sparse ones, of a few lengths or many, picked among
// random tables): the search with the best round trip known left out then shows it to be the
// only one of that total, finds another, or gives up and leaves the walk to decide. Each way the
// answer is the subset dynamic programming's first in order.
TEST(FastSearchTest, TablesWithAGapAgreeWithTheSubsetsBeyondTheEnumeration) {
    const Family families[] = {
        {"symmetric sparse, few lengths", 0.6, 10, 14, true},
        {"symmetric sparse", 0.6, 10, 110, true},
        {"symmetric very sparse", 0.7, 0, 30, true},
    };
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<int> size(14, 18);
    int gaps = 0;
    for (int tried = 0; tried < 600 && gaps < 15; ++tried) {
        const Family& family = families[tried % 3];
        const LegMatrix legs = RandomLegs(random, family, size(random));
        SearchControl subsets;
        subsets.method = SearchMethod::kHeldKarp;
        const RoundTrip expected = FindShortestRoundTrip(legs, subsets);
        if (!expected.found) continue;
        {
            const detail::Costs costs = detail::MakeCosts(legs);
            detail::SearchContext context(subsets);
            const std::unique_ptr<detail::BranchAndBound> search =
                detail::MakeBranchAndCutSearch(costs, context);
            if (!search->Prepare(expected.total) || search->Bound() >= expected.total) continue;
        }
        ++gaps;
        SearchControl control;
        control.method = SearchMethod::kBranchAndCut;
        const RoundTrip actual = FindShortestRoundTrip(legs, control);
        ASSERT_EQ(actual, expected) << family.name << " table " << tried << "\n"
                                    << Describe(legs) << "expected " << Describe(expected)
                                    << "\nactual   " << Describe(actual);
    }
    EXPECT_EQ(gaps, 15);
}

// Each method of the search may get a turn of limited time; the end of a turn hands over to
// the next method and is no stop, while a stop or the time limit is never taken for it.
TEST(FastSearchTest, EndOfAMethodsTurnIsNoStop) {
    std::atomic<bool> stop{false};
    SearchControl control;
    control.stop = &stop;
    detail::SearchContext context(control);
    context.LimitTime(1e-9);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(context.Stopped());
    EXPECT_TRUE(context.TimeSpent());
    context.LimitTime(0.0);
    EXPECT_FALSE(context.Stopped());
    EXPECT_FALSE(context.TimeSpent());
    context.LimitTime(1e-9);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    EXPECT_TRUE(context.Stopped());
    EXPECT_FALSE(context.TimeSpent());
    context.LimitTime(0.0);
    EXPECT_TRUE(context.Stopped());
}

}  // namespace
}  // namespace salesman
