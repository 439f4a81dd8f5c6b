#include "LinearProgrammeBound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "PlaneTowns.h"
#include "SearchCore.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

// Towns at random points, rounded Euclidean lengths, and a share of the roads missing.
LegMatrix RandomPlane(std::mt19937_64& random, int n, double missing) {
    LegMatrix legs = PlaneTowns(n, random(), 1000.0);
    std::bernoulli_distribution gone(missing);
    for (int a = 1; a <= n; ++a) {
        for (int b = a + 1; b <= n; ++b) {
            if (!gone(random)) continue;
            legs.Set(a, b, X);
            legs.Set(b, a, X);
        }
    }
    return legs;
}

// The bound sums the reduced costs of the roads outside the core over a list of those not
// eliminated, which loses the roads that join the core or leave for good: a road it forgot
// would never be priced nor counted, and the bound could prune a better round trip. Through
// elimination at the root, roads fixed in from outside the core and solves below, the list
// must hold every such road of the table.
TEST(LinearProgrammeBoundTest, TheRoadsOutsideTheCoreAreAllListed) {
    std::mt19937_64 random(17);
    std::size_t eliminated = 0;
    std::size_t joined = 0;
    for (int t = 0; t < 12; ++t) {
        const int n = 24 + 4 * (t % 4);
        const LegMatrix legs = RandomPlane(random, n, t % 3 == 2 ? 0.2 : 0.0);
        const detail::Costs costs = detail::MakeCosts(legs);
        SearchControl control;
        detail::SearchContext context(control);
        std::int64_t root = 0;
        {
            detail::LinearProgrammeBound free(costs, context);
            ASSERT_EQ(free.Prepare(detail::kInf, 20), detail::LinearProgrammeBound::Outcome::kOpen);
            root = free.Bound();
        }
        std::size_t roads = 0;
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) roads += costs.Road(a, b) ? 1U : 0U;
        }
        // A best total a little above the root bound leaves out many roads for good.
        detail::LinearProgrammeBound bound(costs, context);
        if (bound.Prepare(root + root / 50, 20) != detail::LinearProgrammeBound::Outcome::kOpen)
            continue;
        const std::string what = "table " + std::to_string(t);
        ASSERT_EQ(bound.OutsideRoads(false), bound.OutsideRoads(true)) << what;
        eliminated += roads - bound.Columns() - bound.OutsideRoads(true);
        std::uniform_int_distribution<int> town(0, n - 1);
        int fixed = 0;
        for (int step = 0; step < 40; ++step) {
            const int a = town(random);
            const int b = town(random);
            if (a == b || !costs.Road(a, b)) continue;
            const std::size_t columns = bound.Columns();
            ++fixed;
            if (bound.FixIn(a, b)) static_cast<void>(bound.Bound());
            joined += bound.Columns() - columns;
            ASSERT_EQ(bound.OutsideRoads(false), bound.OutsideRoads(true))
                << what << " after fixing " << a << "-" << b;
            // Back up now and then, so that the fixes below reach other roads.
            if (fixed > 3 || bound.Empty()) {
                for (; fixed > 0; --fixed) bound.Unfix();
                static_cast<void>(bound.Bound());
                ASSERT_EQ(bound.OutsideRoads(false), bound.OutsideRoads(true)) << what;
            }
        }
    }
    // The cases that could lose a road did happen.
    EXPECT_GT(eliminated, 0U);
    EXPECT_GT(joined, 0U);
}

}  // namespace
}  // namespace salesman
