#include "InfeasibilityProof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "LinearProgramme.h"

namespace salesman::detail {
namespace {

constexpr double kInfinite = 1e40;

// Four roads a, b, c, d in [0, 1] with rows a + b = 1, c + d = 1, a + c >= lower2 and
// b + d >= lower3: whatever x is, a + b + c + d is 2 by the first two rows.
ProgrammeRows Square(double lower2, double lower3) {
    ProgrammeRows rows;
    rows.starts = {0, 2, 4, 6, 8};
    rows.rows = {0, 2, 0, 3, 1, 2, 1, 3};
    rows.values = std::vector<double>(8, 1.0);
    rows.columnLower = std::vector<double>(4, 0.0);
    rows.columnUpper = std::vector<double>(4, 1.0);
    rows.rowLower = {1.0, 1.0, lower2, lower3};
    rows.rowUpper = {1.0, 1.0, kInfinite, kInfinite};
    return rows;
}

// One row x + sign y = 5 over x in [0, 1] and y in [0, upper].
ProgrammeRows Pair(double sign, double upper) {
    ProgrammeRows rows;
    rows.starts = {0, 1, 2};
    rows.rows = {0, 0};
    rows.values = {1.0, sign};
    rows.columnLower = {0.0, 0.0};
    rows.columnUpper = {1.0, upper};
    rows.rowLower = {5.0};
    rows.rowUpper = {5.0};
    return rows;
}

TEST(InfeasibilityProofTest, MultipliersProveOnlyWhatTheyShow) {
    struct Case {
        std::string what;
        ProgrammeRows programme;
        std::vector<double> ray;
        bool proves;
    };
    ProgrammeRows shortRay = Square(1.5, 1.5);
    shortRay.rowLower.pop_back();
    shortRay.rowUpper.pop_back();
    const std::vector<Case> cases = {
        {"the rows ask 3 of a sum of 2", Square(1.5, 1.5), {1, 1, -1, -1}, true},
        {"the same multipliers negated", Square(1.5, 1.5), {-1, -1, 1, 1}, true},
        {"scaled", Square(1.5, 1.5), {1e-3, 1e-3, -1e-3, -1e-3}, true},
        {"the rows ask 2.000001 of 2", Square(1.0, 1.000001), {1, 1, -1, -1}, true},
        {"the rows ask exactly 2 of 2: feasible", Square(1.0, 1.0), {1, 1, -1, -1}, false},
        {"multipliers that show nothing", Square(1.5, 1.5), {1, 0, 0, 0}, false},
        {"no multipliers", Square(1.5, 1.5), {0, 0, 0, 0}, false},
        {"a multiplier of the wrong sign on a >= row", Square(1.5, 1.5), {1, 1, 1, -1}, false},
        {"not a number", Square(1.5, 1.5), {1, 1, -1, std::nan("")}, false},
        {"x + y reaches 5 only with y above 1", Pair(1.0, 1.0), {1}, true},
        {"x + y reaches 5 with y unbounded", Pair(1.0, kInfinite), {1}, false},
        {"x - y never reaches 5, y unbounded", Pair(-1.0, kInfinite), {1}, true},
        {"one multiplier too few", shortRay, {1, 1, -1, -1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProvesInfeasible(c.programme, c.ray), c.proves) << c.what;
    }
}

TEST(InfeasibilityProofTest, NoMultipliersProveAFeasibleProgrammeInfeasible) {
    std::mt19937_64 random(20270104);
    std::uniform_int_distribution<int> coefficient(-3, 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> multiplier(0.0, 1.0);
    for (int programmeIndex = 0; programmeIndex < 300; ++programmeIndex) {
        const auto columns = static_cast<std::size_t>(2 + programmeIndex % 5);
        const auto rowCount = static_cast<std::size_t>(1 + programmeIndex % 4);
        // Rows around A x for an x in the box, some of them equations, some one-sided: x keeps
        // every row within bounds, so nothing can prove that no x does.
        ProgrammeRows rows;
        std::vector<double> x(columns);
        std::vector<long double> activity(rowCount, 0.0L);
        for (std::size_t j = 0; j < columns; ++j) {
            rows.columnLower.push_back(0.0);
            rows.columnUpper.push_back(static_cast<double>(1 + j % 3));
            x[j] = unit(random) * rows.columnUpper[j];
            for (std::size_t i = 0; i < rowCount; ++i) {
                const int value = coefficient(random);
                if (value == 0) continue;
                rows.rows.push_back(static_cast<int>(i));
                rows.values.push_back(value);
                activity[i] += static_cast<long double>(value) * x[j];
            }
            rows.starts.push_back(rows.rows.size());
        }
        for (std::size_t i = 0; i < rowCount; ++i) {
            const auto at = static_cast<double>(activity[i]);
            switch ((programmeIndex + static_cast<int>(i)) % 3) {
                case 0:
                    rows.rowLower.push_back(at);
                    rows.rowUpper.push_back(at);
                    break;
                case 1:
                    rows.rowLower.push_back(at);
                    rows.rowUpper.push_back(kInfinite);
                    break;
                default:
                    rows.rowLower.push_back(-kInfinite);
                    rows.rowUpper.push_back(at);
                    break;
            }
        }
        for (int rayIndex = 0; rayIndex < 50; ++rayIndex) {
            std::vector<double> ray(rowCount);
            for (double& r : ray) r = multiplier(random);
            EXPECT_FALSE(ProvesInfeasible(rows, ray)) << "programme " << programmeIndex;
        }
    }
}

// The roads of five towns in [0, 1], two at every town: the fractional 2-matchings, whose
// vertices are half-integral, so that the least total over the points with every road at 0, a
// half or 1 is the programme's optimum, and none there means the programme has no point at all.
class FiveTowns {
public:
    static constexpr int kTowns = 5;

    FiveTowns() {
        for (int a = 0; a < kTowns; ++a) {
            for (int b = a + 1; b < kTowns; ++b) roads_.emplace_back(a, b);
        }
    }

    [[nodiscard]] const std::vector<std::pair<int, int>>& Roads() const { return roads_; }

    // The least total over the half-integral points within the bounds, or -1 when there is none.
    [[nodiscard]] double Least(const std::vector<double>& cost, const std::vector<double>& lower,
                               const std::vector<double>& upper) const {
        const std::size_t m = roads_.size();
        std::vector<int> twice(m, 0);  // 2 x per road
        double least = -1;
        for (;;) {
            std::vector<int> degree(kTowns, 0);
            bool within = true;
            double total = 0;
            for (std::size_t j = 0; j < m; ++j) {
                const double value = twice[j] / 2.0;
                within = within && value >= lower[j] && value <= upper[j];
                degree[static_cast<std::size_t>(roads_[j].first)] += twice[j];
                degree[static_cast<std::size_t>(roads_[j].second)] += twice[j];
                total += cost[j] * value;
            }
            for (const int d : degree) within = within && d == 4;
            if (within && (least < 0 || total < least)) least = total;
            std::size_t j = 0;
            while (j < m && twice[j] == 2) twice[j++] = 0;
            if (j == m) return least;
            ++twice[j];
        }
    }

private:
    std::vector<std::pair<int, int>> roads_;
};

TEST(ClpProgrammeTest, VerdictsAfterBranchingAgreeWithEveryHalfIntegralPoint) {
    // Roads fixed at 0 or 1 and freed again, as the branching does, on one programme started
    // warm every time: a solve calls it infeasible exactly when no point fits, and the verdict
    // is then confirmed and proven; otherwise the solve finds the least total, and nothing
    // confirms a verdict it did not give.
    const FiveTowns towns;
    const std::size_t m = towns.Roads().size();
    std::mt19937_64 random(4);
    std::uniform_int_distribution<int> length(1, 9);
    std::uniform_int_distribution<int> road(0, static_cast<int>(m) - 1);
    for (const bool steepest : {false, true}) {
        std::unique_ptr<LinearProgramme> lp = MakeClpProgramme(steepest);
        for (int v = 0; v < FiveTowns::kTowns; ++v) lp->AddRow({}, {}, 2.0, 2.0);
        std::vector<double> cost;
        for (const auto& [a, b] : towns.Roads()) {
            cost.push_back(length(random));
            lp->AddColumn(cost.back(), 0.0, 1.0, {a, b}, {1.0, 1.0});
        }
        int infeasible = 0;
        for (int trial = 0; trial < 150; ++trial) {
            std::vector<double> lower(m, 0.0);
            std::vector<double> upper(m, 1.0);
            const int fixed = 2 + trial % 5;
            for (int k = 0; k < fixed; ++k) {
                const auto j = static_cast<std::size_t>(road(random));
                const double value = (trial + k) % 3 == 0 ? 0.0 : 1.0;
                lower[j] = value;
                upper[j] = value;
            }
            for (std::size_t j = 0; j < m; ++j) {
                lp->SetColumnBounds(static_cast<int>(j), lower[j], upper[j]);
            }
            const double least = towns.Least(cost, lower, upper);
            // A full solve keeps what proves its verdict; a limited one leaves the confirmation
            // a solve of its own.
            const LinearProgramme::Status status =
                trial % 2 == 0 ? lp->Solve() : lp->SolveWithin(-1, LinearProgramme::kUnbounded);
            if (least < 0) {
                ++infeasible;
                ASSERT_EQ(status, LinearProgramme::Status::kInfeasible) << "trial " << trial;
                EXPECT_TRUE(lp->ConfirmInfeasible()) << "trial " << trial;
            } else {
                ASSERT_EQ(status, LinearProgramme::Status::kOptimal) << "trial " << trial;
                EXPECT_NEAR(lp->Objective(), least, 1e-6) << "trial " << trial;
                // Asked anyway, the checked solve finds a point, and the solve at hand stays.
                EXPECT_FALSE(lp->ConfirmInfeasible()) << "trial " << trial;
                EXPECT_NEAR(lp->Objective(), least, 1e-6) << "trial " << trial;
            }
        }
        // Both verdicts came up often enough to mean something.
        EXPECT_GT(infeasible, 20);
        EXPECT_LT(infeasible, 130);
    }
}

}  // namespace
}  // namespace salesman::detail
