#include "LinearProgrammeBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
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

// The least total of a round trip of the table with the road a-b taken (in) or not, by trying
// every order of the towns after the first; kInf when there is none.
std::int64_t BestWithRoad(const detail::Costs& costs, int a, int b, bool in) {
    std::vector<int> tour(static_cast<std::size_t>(costs.n));
    std::iota(tour.begin(), tour.end(), 0);
    std::int64_t best = detail::kInf;
    do {
        bool uses = false;
        for (std::size_t k = 0; k < tour.size(); ++k) {
            const int p = tour[k];
            const int q = tour[(k + 1) % tour.size()];
            uses = uses || (p == a && q == b) || (p == b && q == a);
        }
        if (uses == in) best = std::min(best, detail::TourCost(costs, tour));
    } while (std::next_permutation(tour.begin() + 1, tour.end()));
    return best;
}

// A trial of a road's bounds is a short dual simplex from the node's basis whose bound may
// prune that child: it must never pass the least total of a round trip in the child (whatever
// iteration the simplex stopped at, and whether or not the bound over every road was worked
// out), must show a child with no round trip within the limit as above it often enough to be
// of use, and must leave the programme, its bound and its solution as they were, through runs
// of trials from the same node and a road fixed between two of them.
TEST(LinearProgrammeBoundTest, TrialsBoundTheirChildAndLeaveTheProgrammeAsItWas) {
    std::mt19937_64 random(29);
    int trials = 0;
    int pruning = 0;
    for (int t = 0; t < 10; ++t) {
        const int n = 8 + t % 2;
        const LegMatrix legs = RandomPlane(random, n, t % 3 == 2 ? 0.25 : 0.0);
        const detail::Costs costs = detail::MakeCosts(legs);
        std::int64_t best = detail::kInf;
        for (int b = 1; b < n; ++b) {
            if (costs.Road(0, b)) {
                best = std::min(best, BestWithRoad(costs, 0, b, true));
            }
        }
        if (best >= detail::kInf) continue;
        SearchControl control;
        detail::SearchContext context(control);
        detail::LinearProgrammeBound bound(costs, context);
        // No cuts: the programme stays fractional, with roads to try.
        if (bound.Prepare(detail::kInf, 0) != detail::LinearProgrammeBound::Outcome::kOpen)
            continue;
        const std::int64_t before = bound.Bound();
        const std::vector<double> x = bound.X();
        // The least total of each child, by column and value.
        std::vector<std::int64_t> children;
        for (std::size_t j = 0; j < bound.Columns(); ++j) {
            for (const bool in : {false, true})
                children.push_back(BestWithRoad(costs, bound.From(j), bound.To(j), in));
        }
        for (const int iterations : {1, 4, 150}) {
            // At the best total, trials that reach it show their child empty.
            for (const std::int64_t limit : {best, detail::kInf}) {
                bound.BeginTrials();
                for (std::size_t j = 0; j < bound.Columns(); ++j) {
                    if (!bound.Free(j)) continue;
                    const int a = bound.From(j);
                    const int b = bound.To(j);
                    for (const bool in : {false, true}) {
                        const double value = in ? 1.0 : 0.0;
                        const auto trial =
                            bound.TryBounds(static_cast<int>(j), value, value, iterations, limit);
                        const std::int64_t child = children[2 * j + (in ? 1 : 0)];
                        const std::string what = "table " + std::to_string(t) + " road " +
                                                 std::to_string(a) + "-" + std::to_string(b) +
                                                 (in ? " in" : " out") + " iterations " +
                                                 std::to_string(iterations);
                        ASSERT_FALSE(trial.stopped) << what;
                        ASSERT_LE(trial.bound, child) << what;
                        ++trials;
                        pruning += trial.bound > limit ? 1 : 0;
                        ASSERT_EQ(bound.BoundAtHand(), before) << what;
                    }
                }
                bound.EndTrials();
                ASSERT_EQ(bound.Bound(), before) << "table " << t;
                ASSERT_EQ(bound.X(), x) << "table " << t;
            }
        }
        // A road fixed out between two runs of trials counts in the next run, and its undoing
        // brings the bound back.
        const std::size_t mark = bound.Mark();
        for (std::size_t j = 0; j < bound.Columns(); ++j) {
            if (bound.Free(j) && x[j] > 0.5) {
                bound.SetBounds(static_cast<int>(j), 0.0, 0.0);
                break;
            }
        }
        bound.BeginTrials();
        for (std::size_t j = 0; j < bound.Columns(); ++j) {
            if (!bound.Free(j)) continue;
            const auto trial = bound.TryBounds(static_cast<int>(j), 1.0, 1.0, 150, best);
            ASSERT_FALSE(trial.stopped);
        }
        bound.EndTrials();
        bound.Undo(mark);
        static_cast<void>(bound.Process(detail::kInf, 0, detail::RoundsAt::kNode));
        EXPECT_EQ(bound.BoundAtHand(), before) << "table " << t;
    }
    EXPECT_GT(trials, 500);
    // Some children were shown empty at the best total.
    EXPECT_GT(pruning, 0);
}

}  // namespace
}  // namespace salesman
