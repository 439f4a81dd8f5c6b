#include "BranchAndCut.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "ExhaustiveSearch.h"
#include "HeldKarp.h"
#include "SearchCore.h"
#include "SolverTestSupport.h"
#include "Tsplib.h"
#include "TsplibOptima.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

// The root bound of the linear programme, prepared without a round trip known and with the
// optimum as the best total (which also eliminates roads by reduced cost): a bound one unit
// above the optimum would prune the optimum away.
struct RootBounds {
    bool prepared = false;
    std::int64_t free = 0;       // prepared without a best total
    std::int64_t withBest = 0;   // prepared with the optimum as the best total
    std::int64_t worstRoad = 0;  // the highest BoundWith over the roads of an optimal round trip
};

RootBounds Root(const LegMatrix& legs, std::int64_t optimum, const std::vector<int>& optimal) {
    RootBounds bounds;
    SearchControl control;
    detail::SearchContext context(control);
    const detail::Costs costs = detail::MakeCosts(legs);
    {
        const auto search = detail::MakeBranchAndCutSearch(costs, context);
        if (!search->Prepare(detail::kInf)) return bounds;
        bounds.free = search->Bound();
    }
    const auto search = detail::MakeBranchAndCutSearch(costs, context);
    bounds.prepared = search->Prepare(optimum);
    if (!bounds.prepared) return bounds;
    bounds.withBest = search->Bound();
    bounds.worstRoad = bounds.withBest;
    for (std::size_t k = 0; k < optimal.size(); ++k) {
        const int a = optimal[k] - 1;
        const int b = optimal[(k + 1) % optimal.size()] - 1;
        bounds.worstRoad = std::max(bounds.worstRoad, search->BoundWith(a, b));
    }
    return bounds;
}

LegMatrix RandomSymmetric(std::mt19937_64& random, int n, double missing, std::int32_t low,
                          std::int32_t high) {
    LegMatrix legs(n);
    std::uniform_int_distribution<std::int32_t> length(low, high);
    std::bernoulli_distribution gone(missing);
    for (int a = 1; a <= n; ++a) {
        legs.Set(a, a, 0);
        for (int b = a + 1; b <= n; ++b) {
            const std::int32_t leg = gone(random) ? X : length(random);
            legs.Set(a, b, leg);
            legs.Set(b, a, leg);
        }
    }
    return legs;
}

// A kind of random symmetric table: its share of missing roads and its range of lengths.
struct Family {
    const char* name;
    double missing;
    std::int32_t low;
    std::int32_t high;
};

// Thousands of small symmetric tables against the enumeration: negative and huge lengths,
// missing roads and ties, where rounding or a road left out of the core would show first.
TEST(BranchAndCutTest, RootBoundsNeverExceedTheOptimumOfRandomTables) {
    const Family families[] = {
        {"full", 0.0, 0, 1000},
        {"sparse", 0.4, 0, 100},
        {"ties", 0.0, 0, 2},
        {"negative", 0.1, -1000, 1000},
        {"huge", 0.0, kMax - 1000, kMax},
        {"huge and small", 0.1, 0, kMax},
    };
#ifdef NDEBUG
    const int tables = 3000;
#else
    const int tables = 300;
#endif
    std::mt19937_64 random(14);
    int proven = 0;
    for (int t = 0; t < tables; ++t) {
        const Family& family = families[static_cast<std::size_t>(t) % std::size(families)];
        const int n = 4 + t % 5;
        const LegMatrix legs = RandomSymmetric(random, n, family.missing, family.low, family.high);
        const RoundTrip optimum = ExhaustiveSearch(legs);
        if (!optimum.found) continue;
        const RootBounds bounds = Root(legs, optimum.total, optimum.towns);
        const std::string what = std::string(family.name) + " table " + std::to_string(t);
        ASSERT_TRUE(bounds.prepared) << what;
        ASSERT_LE(bounds.free, optimum.total) << what;
        ASSERT_LE(bounds.withBest, optimum.total) << what;
        ASSERT_LE(bounds.worstRoad, optimum.total) << what;
        if (bounds.withBest == optimum.total) ++proven;
    }
    // The bound is no trivial one: on most small tables the subtour cuts close the gap.
    EXPECT_GT(proven, tables / 2);
}

// The least total of the round trips, by the subsets method, and of those that use the road
// a-b (0-based) when a is not negative: that road is made cheaper than all the others together.
// kInf when there is none.
std::int64_t Least(detail::Costs costs, int a, int b) {
    constexpr std::int64_t kCheaper = std::int64_t{1} << 40;
    if (a >= 0) {
        if (!costs.Road(a, b)) return detail::kInf;
        const auto n = static_cast<std::size_t>(costs.n);
        costs.c[static_cast<std::size_t>(a) * n + static_cast<std::size_t>(b)] -= kCheaper;
        costs.c[static_cast<std::size_t>(b) * n + static_cast<std::size_t>(a)] -= kCheaper;
    }
    SearchControl control;
    detail::SearchContext context(control);
    const detail::TourResult least = detail::HeldKarpSearch(costs, context);
    if (!least.found || least.total >= detail::kInf) return detail::kInf;
    if (a < 0) return least.total;
    // Below 0 by far when the road is used.
    return least.total < -kCheaper / 2 ? least.total + kCheaper : detail::kInf;
}

// Table t of a run over the families in turn, of n towns, with its least total; nullopt when it
// has no round trip.
struct FamilyTable {
    detail::Costs costs;
    std::int64_t optimum = 0;
    std::string what;  // names the table in a failure
};

std::optional<FamilyTable> NextTable(std::mt19937_64& random, std::span<const Family> families,
                                     int t, int n) {
    const Family& family = families[static_cast<std::size_t>(t) % families.size()];
    const LegMatrix legs = RandomSymmetric(random, n, family.missing, family.low, family.high);
    FamilyTable table;
    table.costs = detail::MakeCosts(legs);
    table.optimum = Least(table.costs, -1, -1);
    if (table.optimum >= detail::kInf) return std::nullopt;
    table.what = std::string(family.name) + " table " + std::to_string(t);
    return table;
}

// What one search below the root finds, and how many nodes it took.
struct Searched {
    detail::TourResult result;
    std::int64_t cost = 0;  // of the round trip returned, summed again
    std::uint64_t nodes = 0;
};

// A search of the round trips with total up to limit, with the road a-b fixed in first when a
// is not negative.
Searched SearchBelow(const detail::Costs& costs, std::int64_t prepared, std::int64_t limit, int a,
                     int b) {
    SearchControl control;
    detail::SearchContext context(control);
    const auto search = detail::MakeBranchAndCutSearch(costs, context);
    Searched searched;
    if (!search->Prepare(prepared)) return searched;
    if (a >= 0 && !search->Fix(a, b)) return searched;
    searched.result = search->Search(limit, false);
    if (searched.result.found) searched.cost = detail::TourCost(costs, searched.result.tour);
    searched.nodes = control.nodes;
    return searched;
}

// The search below the root tries both children of its candidate roads with a few simplex
// iterations, and fixes a road at once where one child's bound is above the limit. With the
// limit at the optimum itself, where the most children go, the optimum must still be found
// (with a road fixed in from outside, as the walk in order does, too), and one below it nothing.
TEST(BranchAndCutTest, SearchBelowTheRootFindsTheOptimumAndNothingLess) {
    const Family families[] = {
        {"full", 0.0, 0, 1000},         {"sparse", 0.3, 0, 100},          {"ties", 0.0, 0, 3},
        {"negative", 0.1, -1000, 1000}, {"huge", 0.0, kMax - 1000, kMax},
    };
#ifdef NDEBUG
    const int tables = 600;
#else
    const int tables = 100;
#endif
    std::mt19937_64 random(17);
    int branched = 0;
    int searched = 0;
    for (int t = 0; t < tables; ++t) {
        const int n = 9 + t % 6;
        const std::optional<FamilyTable> table = NextTable(random, families, t, n);
        if (!table) continue;
        const auto& [costs, optimum, what] = *table;
        ++searched;
        for (const std::int64_t prepared : {detail::kInf, optimum}) {
            const Searched at = SearchBelow(costs, prepared, optimum, -1, -1);
            ASSERT_TRUE(at.result.found) << what;
            EXPECT_EQ(at.result.total, optimum) << what;
            EXPECT_EQ(at.cost, optimum) << what;
            if (at.nodes > 1) ++branched;
            EXPECT_FALSE(SearchBelow(costs, prepared, optimum - 1, -1, -1).result.found) << what;
        }
        const int b = 1 + static_cast<int>(random() % static_cast<unsigned>(n - 1));
        const std::int64_t withRoad = Least(costs, 0, b);
        if (withRoad >= detail::kInf) continue;
        const std::string road = what + " with road 1-" + std::to_string(b + 1);
        const Searched fixed = SearchBelow(costs, detail::kInf, withRoad, 0, b);
        ASSERT_TRUE(fixed.result.found) << road;
        EXPECT_EQ(fixed.result.total, withRoad) << road;
        EXPECT_EQ(fixed.cost, withRoad) << road;
        EXPECT_FALSE(SearchBelow(costs, detail::kInf, withRoad - 1, 0, b).result.found) << road;
    }
    // The tables are no trivial ones: a few dozen need a search tree, not the root alone.
    EXPECT_GT(searched, tables / 2);
    EXPECT_GT(branched, tables / 30);
}

// The bound with a road fixed from a solve (which the walk in order rules towns out by) never
// passes the least total of the round trips that use the road, is often above the cheap bound,
// and leaves the programme as it was: the bound, and the search that follows.
TEST(BranchAndCutTest, SolvedBoundWithARoadStaysBelowItsLeastTotalAndChangesNothing) {
    const Family families[] = {
        {"full", 0.0, 0, 1000},
        {"sparse", 0.3, 0, 100},
        {"ties", 0.0, 0, 3},
        {"negative", 0.1, -1000, 1000},
    };
#ifdef NDEBUG
    const int tables = 200;
#else
    const int tables = 40;
#endif
    std::mt19937_64 random(19);
    int raised = 0;
    int above = 0;
    for (int t = 0; t < tables; ++t) {
        const int n = 9 + t % 5;
        const std::optional<FamilyTable> table = NextTable(random, families, t, n);
        if (!table) continue;
        const auto& [costs, optimum, what] = *table;
        SearchControl control;
        detail::SearchContext context(control);
        const auto search = detail::MakeBranchAndCutSearch(costs, context);
        ASSERT_TRUE(search->Prepare(optimum)) << what;
        const std::int64_t before = search->Bound();
        for (int b = 1; b < n; ++b) {
            const std::int64_t least = Least(costs, 0, b);
            const std::int64_t cheap = search->BoundWith(0, b);
            const std::int64_t solved = search->SolvedBoundWith(0, b, optimum);
            const std::string road = what + " with road 1-" + std::to_string(b + 1);
            if (least <= optimum) {
                EXPECT_LE(solved, least) << road;
            }
            EXPECT_GE(solved, cheap) << road;
            EXPECT_EQ(search->Bound(), before) << road;
            if (solved > cheap) ++raised;
            if (solved > optimum && cheap <= optimum) ++above;
        }
        const detail::TourResult found = search->Search(optimum, false);
        ASSERT_TRUE(found.found) << what;
        EXPECT_EQ(detail::TourCost(costs, found.tour), optimum) << what;
    }
    // The solve tells more than the duals at hand, and rules roads out that they leave.
    EXPECT_GT(raised, tables / 2);
    EXPECT_GT(above, tables / 10);
}

std::string TsplibDir() {
    if (const char* dir = std::getenv("TSPLIB_DIR")) return dir;
    return SALESMAN_TSPLIB_DIR;
}

// name -> optimum of the symmetric instances of one list of optima.
// Both lists hold name, kind, towns, distance rule and optimum in that order.
std::map<std::string, std::int64_t> SymmetricOptima(const std::string& file) {
    std::map<std::string, std::int64_t> optima;
    for (const test_support::ListedInstance& row :
         test_support::ReadOptimaList(TsplibDir() + "/" + file)) {
        if (row.kind == "sym") optima[row.name] = row.optimum;
    }
    return optima;
}

// The root bound on the published instances stays at or below their optimum. The larger ones
// cost a second or more each, so only those up to 160 towns (76 in the unoptimised build) run
// here; the benchmark prints the root gap of every one.
TEST(BranchAndCutTest, RootBoundsNeverExceedThePublishedOptima) {
    if (!std::filesystem::exists(TsplibDir() + "/optima.csv")) {
        GTEST_SKIP() << "TSPLIB data not found in " << TsplibDir() << " (set TSPLIB_DIR)";
    }
#ifdef NDEBUG
    const int largest = 160;
#else
    const int largest = 76;
#endif
    struct List {
        const char* file;
        const char* folder;
    };
    int checked = 0;
    for (const List list : {List{"optima.csv", "/tsp/"}, List{"optima-large.csv", "/tsp-large/"}}) {
        const auto optima = SymmetricOptima(list.file);
        for (const auto& [name, optimum] : optima) {
            const std::string path = TsplibDir() + list.folder + name + ".tsp";
            if (!std::filesystem::exists(path)) continue;
            TsplibInstance instance;
            try {
                instance = ReadTsplibFile(path);
            } catch (const std::exception&) {
                continue;  // a file the reader refuses is its tests' concern
            }
            if (instance.legs.Size() > largest || instance.legs.Size() < 14) continue;
            SearchControl control;
            detail::SearchContext context(control);
            const detail::Costs costs = detail::MakeCosts(instance.legs);
            const auto search = detail::MakeBranchAndCutSearch(costs, context);
            ASSERT_TRUE(search->Prepare(optimum)) << name;
            EXPECT_LE(search->Bound(), optimum) << name;
            // ts225, points on a grid, has the weakest subtour bound of them: 91.3 % of its
            // optimum.
            EXPECT_GT(search->Bound() * 100, optimum * 90) << name << ": too weak to be the LP";
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace salesman
