#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ExhaustiveSearch.h"
#include "HeldKarp.h"
#include "OneTreeSearch.h"
#include "SearchCore.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

// The 1-tree search for the first round trip in order, straight on tables full of ties, where
// the driver would mostly walk down in order instead; given no round trip, or one of the least
// total that is not the first in order (the reference reversed), or a worse one.
RoundTrip FirstInOrder(const LegMatrix& legs, const RoundTrip& reference, int given) {
    SearchControl control;
    detail::SearchContext context(control);
    const detail::Costs costs = detail::MakeCosts(legs);
    std::vector<int> tour;
    std::int64_t total = detail::kInf;
    if (given == 1 && reference.found) {
        // The reference reversed: the same total, the wrong direction.
        for (const int t : reference.towns) tour.push_back(t - 1);
        std::reverse(tour.begin() + 1, tour.end());
        std::rotate(tour.begin(), tour.begin() + 1, tour.end());
        total = reference.total;
    } else if (given == 2) {
        for (int t = legs.Size() - 1; t >= 0; --t) tour.push_back(t);
        total = detail::TourCost(costs, tour);
        if (total >= detail::kInf) tour.clear();
    }
    auto search = detail::MakeOneTreeSearch(costs, context, /*combs=*/true);
    RoundTrip trip;
    if (!search->Prepare(tour.empty() ? detail::kInf : total)) return trip;
    const auto result = search->SearchFirstInOrder(total, tour);
    if (!result || !result->found) return trip;
    return Found(result->total, [&] {
        std::vector<int> towns;
        for (const int t : result->tour) towns.push_back(t + 1);
        return towns;
    }());
}

TEST(OneTreeSearchTest, FirstInOrderAmongTiesIsTheReferenceAnswer) {
    struct Family {
        double missing;
        std::int32_t low;
        std::int32_t high;
    };
    // Zeros alone give every round trip the same total: far more ties than the search takes
    // before it walks down in order.
    const Family families[] = {{0.0, 0, 0},  {0.0, 0, 1}, {0.0, 0, 2}, {0.3, 0, 1},
                               {0.2, -2, 2}, {0.0, 0, 9}, {0.4, 0, 3}};
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> size(4, 9);
#ifdef NDEBUG
    constexpr int kTables = 300;
#else
    constexpr int kTables = 30;  // the sanitizers make each far slower
#endif
    for (int t = 0; t < kTables; ++t) {
        const Family& f = families[static_cast<std::size_t>(t) % std::size(families)];
        const int n = size(random);
        LegMatrix legs(n);
        std::uniform_int_distribution<std::int32_t> length(f.low, f.high);
        std::bernoulli_distribution missing(f.missing);
        for (int a = 1; a <= n; ++a) {
            for (int b = a + 1; b <= n; ++b) {
                const std::int32_t leg = missing(random) ? X : length(random);
                legs.Set(a, b, leg);
                legs.Set(b, a, leg);
            }
        }
        const RoundTrip expected = ExhaustiveSearch(legs);
        for (int given = 0; given < 3; ++given) {
            const RoundTrip actual = FirstInOrder(legs, expected, given);
            ASSERT_EQ(actual, expected) << "table " << t << " given " << given;
        }
    }
}

TEST(OneTreeSearchTest, TownsInThePlaneGiveTheHeldKarpAnswer) {
    // Random towns in the plane: on some of these tables the 1-tree bound alone falls short and
    // combs join it, and (with this seed) once a round trip turns up whose total they hide.
    // Held-Karp gives the first shortest round trip in order.
    std::mt19937_64 random(6);
#ifdef NDEBUG
    constexpr int kTables = 40;
#else
    constexpr int kTables = 8;
#endif
    std::uniform_real_distribution<double> coordinate(0.0, 10000.0);
    for (int t = 0; t < kTables; ++t) {
        const int n = std::uniform_int_distribution<int>(12, 16)(random);
        std::vector<std::pair<double, double>> town;
        for (int k = 0; k < n; ++k) town.emplace_back(coordinate(random), coordinate(random));
        LegMatrix legs(n);
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                const double d = std::hypot(town[static_cast<std::size_t>(a)].first -
                                                town[static_cast<std::size_t>(b)].first,
                                            town[static_cast<std::size_t>(a)].second -
                                                town[static_cast<std::size_t>(b)].second);
                legs.Set(a + 1, b + 1, static_cast<std::int32_t>(d + 0.5));
            }
        }
        SearchControl control;
        detail::SearchContext context(control);
        const detail::TourResult reference =
            detail::HeldKarpSearch(detail::MakeCosts(legs), context);
        ASSERT_TRUE(reference.found);
        std::vector<int> towns;
        for (const int k : reference.tour) towns.push_back(k + 1);
        const RoundTrip expected = Found(reference.total, towns);
        for (int given = 0; given < 3; ++given) {
            ASSERT_EQ(FirstInOrder(legs, expected, given), expected)
                << "table " << t << " given " << given;
        }
    }
}

}  // namespace
}  // namespace salesman
