#include "TwinTownSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "FastSearch.h"
#include "SearchCore.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

std::string Towns(const RoundTrip& trip) {
    std::string text = std::to_string(trip.total) + ":";
    for (const int t : trip.towns) {
        text += " " + std::to_string(t);
    }
    return text;
}

// A one-way ring of 101 towns, i -> i + 1 of length 1 and every other road far dearer (the way
// back dearest): the twins' linear programme is whole at the root, and the round trip after its
// solution must run the ring forwards from town 1, not through the twins backwards.
TEST(TwinTownSearchTest, RoundTripAfterTheRootRunsTheOneWayDirection) {
    const int n = 101;
    LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) {
            const int ahead = (b - a + n) % n;
            legs.Set(a, b,
                     ahead == 0       ? X
                     : ahead == 1     ? 1
                     : ahead == n - 1 ? 90
                                      : 50 + (a * 7 + b * 13) % 30);
        }
    }
    SearchControl control;
    detail::SearchContext context(control);
    const detail::Costs costs = detail::MakeCosts(legs);
    const auto search = detail::MakeTwinTownSearch(costs, context, /*linearProgramme=*/true);
    ASSERT_TRUE(search->Prepare(detail::kInf));
    EXPECT_EQ(search->Bound(), n);
    std::vector<int> ring(static_cast<std::size_t>(n));
    std::iota(ring.begin(), ring.end(), 0);
    EXPECT_EQ(search->StartTour(), ring);
}

// Sparse one-way tables, about one road in six with a round trip planted among them, where the
// assignment search augments over the roads of each row: the same first round trip of least
// total as the twins' linear programme, with lengths from a few values (many ties, where a wrong
// dual would lose the first in order) and from a wide range.
TEST(TwinTownSearchTest, SparseOneWayTablesAgreeWithTheAssignmentSearch) {
    std::mt19937_64 random(20261216);
    for (const std::int32_t high : {3, 1000}) {
        for (int t = 0; t < 8; ++t) {
            const int n = std::uniform_int_distribution<int>(18, 40)(random);
            LegMatrix legs(n);
            std::uniform_int_distribution<std::int32_t> length(0, high);
            std::bernoulli_distribution road(1.0 / 6.0);
            for (int a = 1; a <= n; ++a) {
                for (int b = 1; b <= n; ++b) {
                    legs.Set(a, b, a != b && road(random) ? length(random) : X);
                }
            }
            std::vector<int> order(static_cast<std::size_t>(n));
            std::iota(order.begin(), order.end(), 1);
            std::shuffle(order.begin(), order.end(), random);
            for (std::size_t k = 0; k < order.size(); ++k) {
                legs.Set(order[k], order[(k + 1) % order.size()], length(random));
            }
            SearchControl assignment;
            assignment.method = SearchMethod::kBranchAndBound;
            const RoundTrip expected = FindShortestRoundTrip(legs, assignment);
            SearchControl twins;
            twins.method = SearchMethod::kBranchAndCut;
            const RoundTrip actual = FindShortestRoundTrip(legs, twins);
            ASSERT_TRUE(expected.found) << "lengths up to " << high << " table " << t;
            ASSERT_EQ(actual, expected)
                << "lengths up to " << high << " table " << t << ": expected " << Towns(expected)
                << ", got " << Towns(actual);
        }
    }
}

}  // namespace
}  // namespace salesman
