// Tables full of ties: many round trips share the least total, and the answer must still be the
// first of them in order. Small tables are checked against the enumeration (or the subset dynamic
// programming, an independent method, where the enumeration is too slow); grids of points, whose
// round trips of the least total are the round trips along the grid's lines, against a plain
// depth-first search for the first such round trip in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BranchAndBound.h"
#include "BranchAndCut.h"
#include "ExhaustiveSearch.h"
#include "FastSearch.h"
#include "HeldKarp.h"
#include "InOrderWalk.h"
#include "SearchCore.h"
#include "SearchPolicy.h"
#include "SolverTestSupport.h"
#include "TwinTownSearch.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

std::string Describe(const RoundTrip& trip) {
    std::string text = trip.found ? "found " + std::to_string(trip.total) + ":" : "none";
    for (const int t : trip.towns) text += " " + std::to_string(t);
    return text + (trip.stopped ? " (stopped)" : "");
}

RoundTrip Solve(const LegMatrix& legs, SearchMethod method) {
    SearchControl control;
    control.method = method;
    return FindShortestRoundTrip(legs, control);
}

const SearchMethod kExactMethods[] = {SearchMethod::kAuto, SearchMethod::kBranchAndBound,
                                      SearchMethod::kTwinTowns, SearchMethod::kBranchAndCut};

// Points on a grid of rows x columns, 10 apart, lengths rounded as the plane's; town label[p]
// (1-based) stands at the p-th point, row by row. With linesOnly, only the roads between
// neighbours along the grid's lines exist.
LegMatrix Grid(int rows, int columns, const std::vector<int>& label, bool linesOnly = false) {
    const int n = rows * columns;
    LegMatrix legs(n);
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            const double dx = 10.0 * (p % columns - q % columns);
            const int rowsApart = p / columns - q / columns;
            const double dy = 10.0 * rowsApart;
            const auto length = static_cast<std::int32_t>(std::lround(std::hypot(dx, dy)));
            legs.Set(label[static_cast<std::size_t>(p)], label[static_cast<std::size_t>(q)],
                     linesOnly && length != 10 ? X : length);
        }
    }
    return legs;
}

std::vector<int> Labels(int n, std::uint64_t shuffle) {
    std::vector<int> label(static_cast<std::size_t>(n));
    std::iota(label.begin(), label.end(), 1);
    if (shuffle != 0) {
        std::mt19937_64 random(shuffle);
        // Town 1 stays in the corner, so that the first round trip in order starts there.
        std::shuffle(label.begin() + 1, label.end(), random);
    }
    return label;
}

// The first round trip in order (1-based, from town 1) that takes only the roads of the given
// length, by a depth-first search over the towns in ascending order; empty when there is none.
// A branch ends early when a town left has fewer than two ways to be passed through, or the
// towns left fall apart.
class FirstCycle {
public:
    FirstCycle(const LegMatrix& legs, std::int32_t length) : n_(legs.Size()) {
        near_.resize(static_cast<std::size_t>(n_) + 1);
        for (int a = 1; a <= n_; ++a) {
            for (int b = 1; b <= n_; ++b) {
                if (a != b && legs.At(a, b) == length) near_[Idx(a)].push_back(b);
            }
        }
        used_.assign(static_cast<std::size_t>(n_) + 1, 0);
        // Two colours, every road between different ones, when the roads allow (grids do).
        colour_.assign(static_cast<std::size_t>(n_) + 1, -1);
        for (int t = 1; t <= n_; ++t) {
            if (colour_[Idx(t)] >= 0) continue;
            colour_[Idx(t)] = 0;
            std::vector<int> stack{t};
            while (!stack.empty()) {
                const int a = stack.back();
                stack.pop_back();
                for (const int b : near_[Idx(a)]) {
                    if (colour_[Idx(b)] < 0) {
                        colour_[Idx(b)] = 1 - colour_[Idx(a)];
                        stack.push_back(b);
                    } else if (colour_[Idx(b)] == colour_[Idx(a)]) {
                        twoColours_ = false;
                    }
                }
            }
        }
    }

    std::vector<int> Find() {
        path_ = {1};
        used_[1] = 1;
        if (!Extend()) path_.clear();
        return path_;
    }

private:
    static std::size_t Idx(int t) { return static_cast<std::size_t>(t); }

    bool Extend() {
        const int last = path_.back();
        if (static_cast<int>(path_.size()) == n_) {
            return std::find(near_[Idx(last)].begin(), near_[Idx(last)].end(), 1) !=
                   near_[Idx(last)].end();
        }
        return std::ranges::any_of(near_[Idx(last)], [&](int next) {
            if (used_[Idx(next)] != 0) return false;
            used_[Idx(next)] = 1;
            path_.push_back(next);
            if (StillPossible() && Extend()) return true;
            path_.pop_back();
            used_[Idx(next)] = 0;
            return false;
        });
    }

    // Every town left needs two ways among the towns left and the two ends of the path; the
    // towns left must hang together and meet both ends; and with two colours, the path on from
    // the end through them back to town 1 must take the colours in turn.
    bool StillPossible() const {
        const int end = path_.back();
        int left = 0;
        int start = 0;
        int balance = 0;  // towns of the end's colour less the others, on the way on
        for (int t = 1; t <= n_; ++t) {
            if (used_[Idx(t)] != 0) continue;
            ++left;
            start = t;
            balance += colour_[Idx(t)] == colour_[Idx(end)] ? 1 : -1;
            int ways = 0;
            for (const int u : near_[Idx(t)]) {
                if (used_[Idx(u)] == 0 || u == end || u == 1) ++ways;
            }
            if (ways < 2) return false;
        }
        if (left == 0) return true;
        if (twoColours_) {
            // end, the towns left, town 1: the end's colour once more than the other's when
            // town 1 has it too, else as often.
            balance += 1 + (colour_[1] == colour_[Idx(end)] ? 1 : -1);
            if (balance != (colour_[1] == colour_[Idx(end)] ? 1 : 0)) return false;
        }
        std::vector<char> seen(static_cast<std::size_t>(n_) + 1, 0);
        std::vector<int> stack{start};
        seen[Idx(start)] = 1;
        int reached = 0;
        bool touchesEnd = false;
        bool touchesHome = false;
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            ++reached;
            for (const int u : near_[Idx(t)]) {
                if (u == end) touchesEnd = true;
                if (u == 1) touchesHome = true;
                if (used_[Idx(u)] != 0 || seen[Idx(u)] != 0) continue;
                seen[Idx(u)] = 1;
                stack.push_back(u);
            }
        }
        return reached == left && touchesEnd && touchesHome;
    }

    int n_;
    std::vector<std::vector<int>> near_;  // ascending
    std::vector<char> used_;
    std::vector<int> colour_;
    bool twoColours_ = true;
    std::vector<int> path_;
};

// Small tables of ties, where every exact method must give the enumeration's answer.
TEST(FirstInOrderTest, SmallTablesOfTiesGiveTheReferenceAnswer) {
    struct Case {
        std::string what;
        LegMatrix legs;
    };
    std::vector<Case> cases;
    for (const int n : {9, 10, 11, 12}) {
        cases.push_back({"all equal, " + std::to_string(n) + " towns",
                         Legs(std::vector<std::vector<std::int32_t>>(
                             static_cast<std::size_t>(n),
                             std::vector<std::int32_t>(static_cast<std::size_t>(n), 7)))});
    }
    cases.push_back({"grid 2x5", Grid(2, 5, Labels(10, 0))});
    cases.push_back({"grid 3x3 (no round trip along the lines)", Grid(3, 3, Labels(9, 0))});
    cases.push_back({"grid 2x5 shuffled", Grid(2, 5, Labels(10, 7))});
    cases.push_back({"grid 3x4 shuffled", Grid(3, 4, Labels(12, 3))});
    cases.push_back({"grid 3x4", Grid(3, 4, Labels(12, 0))});
    // Two lengths only, both ways alike or each way drawn on its own.
    std::mt19937_64 random(20261216);
    for (int t = 0; t < 8; ++t) {
        const int n = 10 + t % 3;
        const bool symmetric = t % 2 == 0;
        LegMatrix legs(n);
        std::bernoulli_distribution longer(0.5);
        for (int a = 1; a <= n; ++a) {
            for (int b = symmetric ? a + 1 : 1; b <= n; ++b) {
                if (a == b) continue;
                legs.Set(a, b, longer(random) ? 5 : 3);
                if (symmetric) legs.Set(b, a, legs.At(a, b));
            }
        }
        cases.push_back({std::string(symmetric ? "symmetric" : "one-way") + " two lengths, " +
                             std::to_string(n) + " towns, table " + std::to_string(t),
                         legs});
    }
    for (const Case& c : cases) {
        SearchControl reference;
        reference.method = SearchMethod::kHeldKarp;
        const RoundTrip expected = c.legs.Size() <= 10 ? ExhaustiveSearch(c.legs)
                                                       : FindShortestRoundTrip(c.legs, reference);
        ASSERT_TRUE(expected.found) << c.what;
        for (const SearchMethod method : kExactMethods) {
            const RoundTrip actual = Solve(c.legs, method);
            EXPECT_EQ(actual, expected)
                << c.what << ", method " << static_cast<int>(method) << "\nexpected "
                << Describe(expected) << "\nactual   " << Describe(actual);
        }
    }
}

// Grids of up to 100 towns, in order and shuffled, with every road or only those along the lines:
// the round trip has the least total and is
// the first in order along the grid's lines.
TEST(FirstInOrderTest, GridsGiveTheFirstRoundTripAlongTheLines) {
    struct Case {
        int rows;
        int columns;
        std::uint64_t shuffle;  // 0: towns numbered row by row
        bool everyMethod;       // else the automatic choice only (speed)
        bool linesOnly = false;
    };
    const Case cases[] = {
        {4, 4, 0, true},    {4, 4, 11, true},      {6, 6, 0, true},         {6, 6, 5, true},
        {4, 12, 0, true},   {8, 8, 0, false},      {8, 8, 13, false},       {6, 10, 17, false},
        {10, 10, 0, false}, {6, 6, 5, true, true}, {8, 8, 13, false, true},
    };
    for (const Case& c : cases) {
        const int n = c.rows * c.columns;
        const LegMatrix legs = Grid(c.rows, c.columns, Labels(n, c.shuffle), c.linesOnly);
        const std::vector<int> first = FirstCycle(legs, 10).Find();
        const std::string what = "grid " + std::to_string(c.rows) + "x" +
                                 std::to_string(c.columns) + " shuffle " +
                                 std::to_string(c.shuffle) + (c.linesOnly ? " lines only" : "");
        ASSERT_EQ(static_cast<int>(first.size()), n) << what;
        const RoundTrip expected = Found(10LL * n, first);
        for (const SearchMethod method : kExactMethods) {
            if (!c.everyMethod && method != SearchMethod::kAuto) continue;
            const RoundTrip actual = Solve(legs, method);
            EXPECT_EQ(actual, expected)
                << what << ", method " << static_cast<int>(method) << "\nexpected "
                << Describe(expected) << "\nactual   " << Describe(actual);
        }
    }
}

// Tables where (nearly) every round trip has the least total: the first in order is 1, 2, ..., n,
// through the 1-tree bound and the linear programme alike, and through the assignment bound and
// the twin towns of one-way tables.
TEST(FirstInOrderTest, EqualLengthsGiveTheTownsInOrder) {
    struct Case {
        int n;
        bool symmetric;
        SearchMethod method;
    };
    const Case cases[] = {
        {30, true, SearchMethod::kBranchAndBound}, {60, true, SearchMethod::kAuto},
        {150, true, SearchMethod::kAuto},          {60, true, SearchMethod::kBranchAndCut},
        {40, false, SearchMethod::kAuto},          {30, false, SearchMethod::kTwinTowns},
    };
    for (const Case& c : cases) {
        LegMatrix legs(c.n);
        for (int a = 1; a <= c.n; ++a) {
            for (int b = 1; b <= c.n; ++b) {
                // One-way tables have one longer road, from town 2 back to town 1, which no
                // round trip needs.
                legs.Set(a, b, !c.symmetric && a == 2 && b == 1 ? 9 : 4);
            }
        }
        std::vector<int> towns(static_cast<std::size_t>(c.n));
        std::iota(towns.begin(), towns.end(), 1);
        const RoundTrip expected = Found(4LL * c.n, towns);
        EXPECT_EQ(Solve(legs, c.method), expected) << c.n << " towns, symmetric " << c.symmetric
                                                   << ", method " << static_cast<int>(c.method);
    }
}

// A search for the walk down in order that enumerates the round trips of a small table. Its
// bounds are the least total with the legs fixed so far, less a slack for the cheap ones (twice)
// and the raised one (once), so that towns reach every stage of the walk; its search hands back
// the last round trip in order within the limit, the one the walk must least rely on. With
// forbids, it also leaves roads out (either way on a symmetric table), so that the walk decides
// the towns of a position by one search.
class EnumeratedSearch final : public detail::BranchAndBound {
public:
    EnumeratedSearch(const detail::Costs& costs, std::int64_t slack, bool forbids = false)
        : costs_(costs), slack_(slack), forbids_(forbids) {}

    bool Prepare(std::int64_t /*upperBound*/) override { return true; }
    [[nodiscard]] std::int64_t Bound() const override { return Weakened(Least(fixed_), 2); }
    bool Fix(int a, int b) override {
        fixed_.emplace_back(a, b);
        kinds_.push_back(0);
        return Least(fixed_) < detail::kInf;
    }
    [[nodiscard]] bool ForbidsRoads() const override { return forbids_; }
    bool Forbid(int a, int b) override {
        EXPECT_TRUE(forbids_);
        forbidden_.emplace_back(a, b);
        kinds_.push_back(1);
        return Least(fixed_) < detail::kInf;
    }
    [[nodiscard]] std::int64_t BoundWith(int a, int b) const override {
        std::vector<std::pair<int, int>> with = fixed_;
        with.emplace_back(a, b);
        return Weakened(Least(with), 2);
    }
    void Unfix() override {
        if (kinds_.back() != 0) {
            forbidden_.pop_back();
        } else {
            fixed_.pop_back();
        }
        kinds_.pop_back();
    }
    std::int64_t RaisedBound(std::int64_t /*limit*/) override { return Weakened(Least(fixed_), 1); }
    detail::TourResult Search(std::int64_t limit, bool /*firstOnly*/) override {
        ++searches_;
        if (forbidden_.size() > 1) ++together_;
        detail::TourResult result;
        Enumerate(fixed_, [&](const std::vector<int>& tour, std::int64_t total) {
            if (total > limit) return;
            result.found = true;
            result.total = total;
            result.tour = tour;  // ascending order: the last one stays
        });
        return result;
    }

    [[nodiscard]] std::size_t Fixed() const { return kinds_.size(); }
    [[nodiscard]] int Searches() const { return searches_; }
    // The searches made with more than one road left out.
    [[nodiscard]] int Together() const { return together_; }
    // The last round trip in order of the least total (0-based, from town 0).
    [[nodiscard]] std::vector<int> LastOptimum() const {
        const std::int64_t least = Least({});
        std::vector<int> last;
        Enumerate({}, [&](const std::vector<int>& tour, std::int64_t total) {
            if (total == least) last = tour;
        });
        return last;
    }
    [[nodiscard]] std::int64_t Least(const std::vector<std::pair<int, int>>& fixed) const {
        std::int64_t least = detail::kInf;
        Enumerate(fixed, [&](const std::vector<int>& /*tour*/, std::int64_t total) {
            least = std::min(least, total);
        });
        return least;
    }

private:
    [[nodiscard]] std::int64_t Weakened(std::int64_t least, std::int64_t times) const {
        return least >= detail::kInf ? detail::kInf : least - times * slack_;
    }

    // Every round trip from town 0 with real roads that takes each fixed leg in its direction
    // and none of the roads left out, in ascending order, with its total.
    template <typename Visit>
    void Enumerate(const std::vector<std::pair<int, int>>& fixed, Visit visit) const {
        std::vector<int> tour(static_cast<std::size_t>(costs_.n));
        std::iota(tour.begin(), tour.end(), 0);
        do {
            const std::int64_t total = detail::TourCost(costs_, tour);
            if (total >= detail::kInf) continue;
            auto after = [&](int town) {
                const auto at = std::find(tour.begin(), tour.end(), town) - tour.begin();
                return tour[static_cast<std::size_t>(at + 1) % tour.size()];
            };
            const bool takesFixed = std::ranges::all_of(
                fixed, [&](const auto& leg) { return after(leg.first) == leg.second; });
            const bool takesForbidden = std::ranges::any_of(forbidden_, [&](const auto& leg) {
                return after(leg.first) == leg.second ||
                       (costs_.symmetric && after(leg.second) == leg.first);
            });
            if (takesFixed && !takesForbidden) visit(tour, total);
        } while (std::next_permutation(tour.begin() + 1, tour.end()));
    }

    const detail::Costs& costs_;
    std::int64_t slack_;
    bool forbids_;
    std::vector<std::pair<int, int>> fixed_;
    std::vector<std::pair<int, int>> forbidden_;
    std::vector<char> kinds_;  // of every Fix and Forbid in turn: 0 fixed, 1 left out
    int searches_ = 0;
    int together_ = 0;
};

// The walk alone, from the last round trip of the least total in order, over a search whose
// bounds are exact, a little weak or too weak to rule out anything: it ends at the enumeration's
// first round trip, whichever stage decides each town, and leaves no road fixed. The weak bounds
// leave towns in no round trip of the least total to the search, and ones in such a round trip
// to the local search or, where it finds none, the search; with roads left out, one search
// decides the towns of a position together, and each round trip it finds (the last in order)
// sends it on below.
TEST(FirstInOrderTest, WalkFromTheLastOptimumEndsAtTheFirst) {
    std::mt19937_64 random(20261217);
    int searched = 0;
    int together = 0;
    for (int t = 0; t < 24; ++t) {
        const int n = 7 + t % 3;
        const bool symmetric = t % 4 != 3;
        std::uniform_int_distribution<int> length(3, 6);
        std::bernoulli_distribution missing(t % 2 == 0 ? 0.0 : 0.15);
        LegMatrix legs(n);
        for (int a = 1; a <= n; ++a) {
            for (int b = symmetric ? a + 1 : 1; b <= n; ++b) {
                if (a == b) continue;
                legs.Set(a, b, missing(random) ? X : length(random));
                if (symmetric) legs.Set(b, a, legs.At(a, b));
            }
        }
        const RoundTrip expected = ExhaustiveSearch(legs);
        if (!expected.found) continue;
        const detail::Costs costs = detail::MakeCosts(legs);
        for (const auto& [slack, forbids] : {std::pair<std::int64_t, bool>{0, false},
                                             {1, false},
                                             {100, false},
                                             {1, true},
                                             {100, true}}) {
            const std::string what = "table " + std::to_string(t) + ", slack " +
                                     std::to_string(slack) + (forbids ? ", roads left out" : "");
            EnumeratedSearch search(costs, slack, forbids);
            SearchControl control;
            detail::SearchContext context(control);
            const std::vector<int> last = search.LastOptimum();
            const detail::TourResult walked =
                detail::WalkInOrder(costs, search, context, expected.total, last);
            ASSERT_TRUE(walked.found) << what;
            std::vector<int> towns = walked.tour;
            for (int& town : towns) ++town;
            EXPECT_EQ(Found(walked.total, towns), expected)
                << what << "\nexpected " << Describe(expected) << "\nactual   "
                << Describe(Found(walked.total, towns));
            EXPECT_EQ(search.Fixed(), 0U) << what;
            searched += search.Searches();
            together += search.Together();
        }
    }
    // The weak bounds sent towns to the search, and several at once: the stages this test is
    // for were reached.
    EXPECT_GT(searched, 0);
    EXPECT_GT(together, 0);
}

// Passes every call on to the search it wraps, counting the searches made with roads left out.
// Given a total, its bounds stay below it, so that the walk rules out no town by them and sends
// every town that the local search does not settle to the searches.
class CountingSearch final : public detail::BranchAndBound {
public:
    CountingSearch(detail::BranchAndBound& inner, std::int64_t below)
        : inner_(inner), below_(below) {}

    bool Prepare(std::int64_t upperBound) override { return inner_.Prepare(upperBound); }
    [[nodiscard]] std::int64_t Bound() const override { return Weakened(inner_.Bound()); }
    bool Fix(int a, int b) override {
        kinds_.push_back(0);
        return inner_.Fix(a, b);
    }
    [[nodiscard]] bool ForbidsRoads() const override { return inner_.ForbidsRoads(); }
    bool Forbid(int a, int b) override {
        kinds_.push_back(1);
        ++out_;
        return inner_.Forbid(a, b);
    }
    [[nodiscard]] std::int64_t BoundWith(int a, int b) const override {
        return Weakened(inner_.BoundWith(a, b));
    }
    void Unfix() override {
        if (kinds_.back() != 0) --out_;
        kinds_.pop_back();
        inner_.Unfix();
    }
    std::int64_t RaisedBound(std::int64_t limit) override {
        return Weakened(inner_.RaisedBound(limit));
    }
    detail::TourResult Search(std::int64_t limit, bool firstOnly) override {
        if (out_ > 0) ++together_;
        return inner_.Search(limit, firstOnly);
    }

    [[nodiscard]] std::size_t Fixed() const { return kinds_.size(); }
    [[nodiscard]] int Together() const { return together_; }

private:
    [[nodiscard]] std::int64_t Weakened(std::int64_t bound) const {
        return std::min(bound, below_ - 1);
    }

    detail::BranchAndBound& inner_;
    std::int64_t below_;
    std::vector<char> kinds_;  // of every Fix and Forbid in turn: 0 fixed, 1 left out
    int out_ = 0;
    int together_ = 0;
};

// A symmetric table of n towns, lengths 10 to 10 + spread, each road missing by the given chance.
detail::Costs RandomSymmetricCosts(std::mt19937_64& random, int n, int spread,
                                   double missingChance) {
    std::uniform_int_distribution<int> length(10, 10 + spread);
    std::bernoulli_distribution missing(missingChance);
    LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = a + 1; b <= n; ++b) {
            legs.Set(a, b, missing(random) ? X : length(random));
            legs.Set(b, a, legs.At(a, b));
        }
    }
    return detail::MakeCosts(legs);
}

// The walk over the branch and cut, which leaves roads out to decide the towns of a position by
// one search, on symmetric tables of a few lengths or many, from the first round trip in order
// turned the other way: it ends at the subset dynamic programming's answer and leaves no road
// fixed, with the bounds as they are or kept below the least total (which sends the towns in no
// round trip of that total to the search of their position).
TEST(FirstInOrderTest, WalkOverTheBranchAndCutEndsAtTheFirst) {
    std::mt19937_64 random(20261218);
    int together = 0;
    for (int t = 0; t < 30; ++t) {
        static const int kSpread[] = {3, 20, 100, 1000};
        const detail::Costs costs =
            RandomSymmetricCosts(random, 12 + t % 5, kSpread[t % 4], t % 3 == 0 ? 0.2 : 0.0);
        SearchControl control;
        detail::SearchContext reference(control);
        const detail::TourResult expected = detail::HeldKarpSearch(costs, reference);
        if (!expected.found) continue;
        const std::string what = "table " + std::to_string(t);
        std::vector<int> turned{0};
        turned.insert(turned.end(), expected.tour.rbegin(), expected.tour.rend() - 1);
        for (const bool weakened : {false, true}) {
            detail::SearchContext context(control);
            const std::unique_ptr<detail::BranchAndBound> inner =
                detail::MakeBranchAndCutSearch(costs, context);
            ASSERT_TRUE(inner->Prepare(expected.total)) << what;
            CountingSearch search(*inner, weakened ? expected.total : detail::kInf);
            ASSERT_TRUE(search.ForbidsRoads());
            const detail::TourResult walked =
                detail::WalkInOrder(costs, search, context, expected.total, turned);
            ASSERT_TRUE(walked.found) << what << ", weakened " << weakened;
            EXPECT_EQ(walked.tour, expected.tour) << what << ", weakened " << weakened;
            EXPECT_EQ(search.Fixed(), 0U) << what << ", weakened " << weakened;
            together += search.Together();
        }
    }
    // Some position had towns that only the search could decide.
    EXPECT_GT(together, 0);
}

// The least total of the round trips (0-based, from town 0) that begin with prefix (of at most
// n - 3 towns) and do not take the road between its last town and away (-1 for none) either
// way; kInf when there is none. The subset dynamic programming finds the rest on a one-way
// table where town 0 stands for the prefix: leaving it leaves the prefix's last town.
std::int64_t LeastWithPrefix(const detail::Costs& costs, const std::vector<int>& prefix, int away) {
    const int last = prefix.back();
    std::int64_t path = 0;
    for (std::size_t p = 1; p < prefix.size(); ++p) {
        if (!costs.Road(prefix[p - 1], prefix[p])) return detail::kInf;
        path += costs.At(prefix[p - 1], prefix[p]);
    }
    std::vector<int> towns{0};
    for (int v = 0; v < costs.n; ++v) {
        if (std::find(prefix.begin(), prefix.end(), v) == prefix.end()) towns.push_back(v);
    }
    const int m = static_cast<int>(towns.size());
    detail::Costs rest;
    rest.n = m;
    rest.symmetric = false;
    rest.c.assign(detail::Idx(m) * detail::Idx(m), detail::kInf);
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b < m; ++b) {
            const int from = a == 0 ? last : towns[detail::Idx(a)];
            const int to = towns[detail::Idx(b)];
            if (a == b || (from == last && to == away) || (from == away && to == last)) continue;
            rest.c[detail::Idx(a) * detail::Idx(m) + detail::Idx(b)] = costs.At(from, to);
        }
    }
    SearchControl control;
    detail::SearchContext context(control);
    const detail::TourResult best = detail::HeldKarpSearch(rest, context);
    return best.found ? path + best.total : detail::kInf;
}

// The branch and cut's search for any round trip within a limit, as the walk asks it, with a
// prefix of random towns fixed and maybe one road from its last town left out, on small
// symmetric tables (some with roads missing), at limits at and below the least total:
// it finds one exactly when the enumeration does, and what it finds begins with the prefix,
// keeps the road out and is within the limit.
TEST(FirstInOrderTest, SearchWithAPrefixFindsARoundTripExactlyWhenOneIsLeft) {
    std::mt19937_64 random(20261221);
    int found = 0;
    int none = 0;
    int branched = 0;
    for (int t = 0; t < 16; ++t) {
        static const int kSpread[] = {2, 5, 60, 900};
        const detail::Costs costs =
            RandomSymmetricCosts(random, 14 + t % 3, kSpread[t % 4], t % 3 == 1 ? 0.15 : 0.0);
        SearchControl control;
        detail::SearchContext reference(control);
        const detail::TourResult best = detail::HeldKarpSearch(costs, reference);
        if (!best.found) continue;
        detail::SearchContext context(control);
        const std::unique_ptr<detail::BranchAndBound> search =
            detail::MakeBranchAndCutSearch(costs, context);
        ASSERT_TRUE(search->Prepare(best.total));
        for (int trial = 0; trial < 8; ++trial) {
            // Half of the prefixes are those of the least total's round trip.
            std::vector<int> order = best.tour;
            if (trial % 2 == 0) std::shuffle(order.begin() + 1, order.end(), random);
            const int k = 2 + trial % 4;
            const std::vector<int> prefix(order.begin(), order.begin() + k);
            const int away = trial % 3 == 0 ? -1 : order[detail::Idx(k)];
            int fixes = 0;
            bool open = true;
            for (int p = 1; p < k && open; ++p, ++fixes)
                open = search->Fix(prefix[detail::Idx(p - 1)], prefix[detail::Idx(p)]);
            if (open && away >= 0 && costs.Road(prefix.back(), away)) {
                ++fixes;
                open = search->Forbid(prefix.back(), away);
            }
            const std::int64_t least = LeastWithPrefix(costs, prefix, away);
            // Not above the total the search was prepared with: roads no round trip within
            // it can take are left out for good.
            for (const std::int64_t limit : {best.total - 1, best.total}) {
                const std::string what = "table " + std::to_string(t) + ", trial " +
                                         std::to_string(trial) + ", limit " + std::to_string(limit);
                const std::uint64_t nodes = context.Nodes();
                const detail::TourResult result =
                    open ? search->Search(limit, true) : detail::TourResult{};
                if (context.Nodes() > nodes + 1) ++branched;
                ASSERT_FALSE(result.stopped) << what;
                EXPECT_EQ(result.found, least <= limit) << what << ", least " << least;
                if (!result.found) {
                    ++none;
                    continue;
                }
                ++found;
                ASSERT_EQ(static_cast<int>(result.tour.size()), costs.n) << what;
                EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), result.tour.begin())) << what;
                EXPECT_NE(result.tour[detail::Idx(k)], away) << what;
                EXPECT_EQ(detail::TourCost(costs, result.tour), result.total) << what;
                EXPECT_LE(result.total, limit) << what;
            }
            for (; fixes > 0; --fixes) search->Unfix();
        }
    }
    // Both answers came up, and searches of more than one node.
    EXPECT_GT(found, 0);
    EXPECT_GT(none, 0);
    EXPECT_GT(branched, 0);
}

// Every round trip (0-based, from town 0, on a symmetric table towards the smaller of town 0's
// neighbours) with that total, in ascending order.
std::vector<std::vector<int>> RoundTripsOfTotal(const detail::Costs& costs, std::int64_t total) {
    std::vector<std::vector<int>> trips;
    std::vector<int> tour(detail::Idx(costs.n));
    std::iota(tour.begin(), tour.end(), 0);
    do {
        if ((!costs.symmetric || tour[1] < tour.back()) && detail::TourCost(costs, tour) == total)
            trips.push_back(tour);
    } while (std::next_permutation(tour.begin() + 1, tour.end()));
    return trips;
}

// A one-way table of n towns, lengths 10 to 10 + spread, each road missing by the given chance.
detail::Costs RandomOneWayCosts(std::mt19937_64& random, int n, int spread, double missingChance) {
    std::uniform_int_distribution<int> length(10, 10 + spread);
    std::bernoulli_distribution missing(missingChance);
    LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) {
            if (a != b) legs.Set(a, b, missing(random) ? X : length(random));
        }
    }
    return detail::MakeCosts(legs);
}

// The branch and cut with round trips of the least total left out, on small symmetric and
// one-way tables (the latter over the twin towns) with one such round trip or many (ties, roads
// missing): a search within the least total finds one exactly while some are not left out,
// never one that is, and once they are taken back in finds one again.
TEST(FirstInOrderTest, RoundTripsLeftOutAreFoundNoMore) {
    std::mt19937_64 random(20261223);
    int unique = 0;
    int many = 0;
    int oneWay = 0;
    for (int t = 0; t < 16; ++t) {
        static const int kSpread[] = {1000, 2, 60, 5};
        const bool symmetric = t % 4 != 3;
        const int n = 8 + t % 3;
        const double missing = t % 3 == 2 ? 0.15 : 0.0;
        const detail::Costs costs = symmetric
                                        ? RandomSymmetricCosts(random, n, kSpread[t % 4], missing)
                                        : RandomOneWayCosts(random, n, kSpread[t % 8 / 4], missing);
        SearchControl control;
        detail::SearchContext reference(control);
        const detail::TourResult best = detail::HeldKarpSearch(costs, reference);
        if (!best.found) continue;
        const std::vector<std::vector<int>> optima = RoundTripsOfTotal(costs, best.total);
        ASSERT_FALSE(optima.empty());
        (optima.size() == 1 ? unique : many) += 1;
        oneWay += symmetric ? 0 : 1;
        const std::string what = "table " + std::to_string(t) + ", " +
                                 std::to_string(optima.size()) + " of the least total";
        auto make = [&](detail::SearchContext& context) {
            return symmetric ? detail::MakeBranchAndCutSearch(costs, context)
                             : detail::MakeTwinTownSearch(costs, context, true);
        };
        detail::SearchContext context(control);
        const std::unique_ptr<detail::BranchAndBound> search = make(context);
        ASSERT_TRUE(search->Prepare(best.total)) << what;
        std::vector<std::vector<int>> out;
        for (std::size_t k = 0; k <= std::min<std::size_t>(optima.size(), 4); ++k) {
            const detail::TourResult found = search->Search(best.total, true);
            ASSERT_FALSE(found.stopped) << what;
            ASSERT_EQ(found.found, k < optima.size()) << what << ", " << k << " left out";
            if (!found.found) break;
            std::vector<int> trip = found.tour;
            if (symmetric && trip.back() < trip[1]) std::reverse(trip.begin() + 1, trip.end());
            EXPECT_TRUE(std::binary_search(optima.begin(), optima.end(), trip)) << what;
            EXPECT_EQ(std::find(out.begin(), out.end(), trip), out.end()) << what;
            ASSERT_TRUE(search->LeaveOutTour(found.tour, 0)) << what;
            out.push_back(trip);
        }
        search->ReadmitTours();
        EXPECT_TRUE(search->Search(best.total, true).found) << what << ", taken back in";

        // Left out, the last of the least total is the only one exactly when there is one.
        detail::SearchContext again(control);
        const std::unique_ptr<detail::BranchAndBound> fresh = make(again);
        ASSERT_TRUE(fresh->Prepare(best.total)) << what;
        ASSERT_TRUE(fresh->LeaveOutTour(optima.back(), 0)) << what;
        const detail::TourResult other = fresh->Search(best.total, true);
        fresh->ReadmitTours();
        EXPECT_EQ(other.found, optima.size() > 1) << what;
    }
    // Tables with one round trip of the least total and tables with more, some of them one-way.
    EXPECT_GT(unique, 0);
    EXPECT_GT(many, 0);
    EXPECT_GT(oneWay, 0);
}

// The t-th of a run of symmetric tables of 12 to 16 towns, of a few lengths or many, some with
// roads missing, where the bound may stay below the least total; with the subset dynamic
// programming's first round trip in order of the least total (found = false for none).
std::pair<detail::Costs, detail::TourResult> SmallSymmetricTable(std::mt19937_64& random, int t) {
    static const int kSpread[] = {1000, 3, 100, 20};
    detail::Costs costs =
        RandomSymmetricCosts(random, 12 + t % 5, kSpread[t % 4], t % 3 == 0 ? 0.2 : 0.0);
    SearchControl control;
    detail::SearchContext reference(control);
    detail::TourResult best = detail::HeldKarpSearch(costs, reference);
    return {std::move(costs), std::move(best)};
}

// The first in order over the branch and cut on symmetric tables of a few lengths or many, where
// the bound may stay below the least total, from the first round trip in order turned the other
// way: the searches with it left out answer where the round trips of the least total are few,
// and otherwise the walk goes on from the least of those known; either way the answer is the
// subset dynamic programming's.
TEST(FirstInOrderTest, FewRoundTripsOfTheLeastTotalNeedNoWalk) {
    std::mt19937_64 random(20261224);
    int answered = 0;
    int walked = 0;
    for (int t = 0; t < 24; ++t) {
        const auto [costs, expected] = SmallSymmetricTable(random, t);
        if (!expected.found) continue;
        SearchControl control;
        const std::string what = "table " + std::to_string(t);
        std::vector<int> start{0};
        start.insert(start.end(), expected.tour.rbegin(), expected.tour.rend() - 1);
        detail::SearchContext context(control);
        const std::unique_ptr<detail::BranchAndBound> search =
            detail::MakeBranchAndCutSearch(costs, context);
        ASSERT_TRUE(search->Prepare(expected.total)) << what;
        std::optional<detail::TourResult> first =
            detail::EveryOptimumInOrder(costs, *search, expected.total, start);
        if (first) {
            ++answered;
        } else {
            ++walked;
            EXPECT_EQ(detail::TourCost(costs, start), expected.total) << what;
            first = detail::WalkInOrder(costs, *search, context, expected.total, start);
        }
        ASSERT_TRUE(first->found) << what;
        EXPECT_EQ(first->tour, expected.tour) << what;
        // The round trip left out is back in.
        EXPECT_TRUE(search->Search(expected.total, true).found) << what;
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(walked, 0);
}

// A symmetric table of n towns as RandomSymmetricCosts draws them, and then a copy of each of
// its last `copies` towns: the same roads as the town, and a road of length 0 between the two.
// A round trip with the towns and their copies exchanged has the same total, so a table with
// copies has at least two round trips of the least total, and mostly 2^copies.
detail::Costs TableWithCopies(std::mt19937_64& random, int n, int spread, double missingChance,
                              int copies) {
    const detail::Costs drawn = RandomSymmetricCosts(random, n, spread, missingChance);
    const int m = n + copies;
    auto original = [&](int v) { return v < n ? v : v - copies; };
    LegMatrix legs(m);
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b < m; ++b) {
            if (a == b) continue;
            const int p = original(a);
            const int q = original(b);
            if (p == q) {
                legs.Set(a + 1, b + 1, 0);
            } else if (drawn.Road(p, q)) {
                legs.Set(a + 1, b + 1, static_cast<int>(drawn.At(p, q)));
            } else {
                legs.Set(a + 1, b + 1, X);
            }
        }
    }
    return detail::MakeCosts(legs);
}

// The round trips of the least total sought one after another, each one found then left out as
// well, on symmetric tables with copies of towns, starting from a round trip of the least total
// with the towns and their copies exchanged: where the bound is below the least total and there
// are no more round trips of that total than the searches may find, the answer is the first in
// order, the subset dynamic programming's; where there are more (four copies), the walk is left
// to decide, from one of them. Either way none is left out afterwards.
TEST(FirstInOrderTest, FewRoundTripsOfTheLeastTotalAreAllFound) {
    std::mt19937_64 random(20261218);
    int several = 0;  // answered, with two or more of the least total
    int tooMany = 0;  // left to the walk, with the bound below the least total
    for (int t = 0; t < 48; ++t) {
        const int copies = t % 2 == 0 ? 1 : 4;
        const int n = 12 + t % 3;
        const detail::Costs costs = TableWithCopies(random, n, 1000, t % 4 < 2 ? 0.2 : 0.0, copies);
        SearchControl control;
        detail::SearchContext reference(control);
        const detail::TourResult expected = detail::HeldKarpSearch(costs, reference);
        if (!expected.found) continue;
        const std::string what = "table " + std::to_string(t) + ", " + std::to_string(copies) +
                                 (copies == 1 ? " copy" : " copies");
        std::vector<int> exchanged = expected.tour;
        for (int& v : exchanged) {
            if (v >= n - copies && v < n) {
                v += copies;
            } else if (v >= n) {
                v -= copies;
            }
        }
        ASSERT_EQ(detail::TourCost(costs, exchanged), expected.total) << what;
        detail::SearchContext context(control);
        const std::unique_ptr<detail::BranchAndBound> search =
            detail::MakeBranchAndCutSearch(costs, context);
        ASSERT_TRUE(search->Prepare(expected.total)) << what;
        const bool below = search->Bound() < expected.total;
        std::vector<int> tour = exchanged;
        const std::optional<detail::TourResult> every =
            detail::EveryOptimumInOrder(costs, *search, expected.total, tour);
        if (every) {
            ASSERT_FALSE(every->stopped) << what;
            EXPECT_TRUE(below) << what;
            EXPECT_EQ(every->total, expected.total) << what;
            EXPECT_EQ(every->tour, expected.tour) << what;
            several += copies == 1 ? 1 : 0;
        } else {
            EXPECT_EQ(detail::TourCost(costs, tour), expected.total) << what;
            EXPECT_EQ(tour, detail::InOrder(costs, tour)) << what;
            tooMany += below && copies == 4 ? 1 : 0;
        }
        // None is left out any more.
        EXPECT_TRUE(search->Search(expected.total, true).found) << what;
    }
    EXPECT_GT(several, 0);
    EXPECT_GT(tooMany, 0);
}

// The search within the least total with the first in order left out, on tables where it may
// need to branch: with no end to its nodes it finds another round trip of that total or shows
// there is none; given two nodes, it gives up looking where it needs more, and says so, or else
// agrees with the search without end. Either way, what it finds has the least total and is not
// the one left out; searching for the first found alone (as the walk's searches do) or for the
// best, alike. The search for the best leaves out in turn each other one it finds and goes on
// within that total, so it also gives up, without end to its nodes, once it has found more than
// it may leave out.
TEST(FirstInOrderTest, SearchOfOthersGivesUpAfterItsNodes) {
    std::mt19937_64 random(20261225);
    int gaveUp = 0;
    int tooMany = 0;
    int sought = 0;
    for (int t = 0; t < 24; ++t) {
        const auto [costs, best] = SmallSymmetricTable(random, t);
        if (!best.found) continue;
        SearchControl control;
        for (const bool firstOnly : {false, true}) {
            std::optional<bool> other;  // whether another has the least total
            for (const std::uint64_t nodes : {std::uint64_t{0}, std::uint64_t{2}}) {
                const std::string what = "table " + std::to_string(t) + ", nodes " +
                                         std::to_string(nodes) +
                                         (firstOnly ? ", first only" : ", best");
                detail::SearchContext context(control);
                const std::unique_ptr<detail::BranchAndBound> search =
                    detail::MakeBranchAndCutSearch(costs, context);
                ASSERT_TRUE(search->Prepare(best.total)) << what;
                ASSERT_TRUE(search->LeaveOutTour(best.tour, nodes)) << what;
                const std::uint64_t before = context.Nodes();
                const detail::TourResult found = search->Search(best.total, firstOnly);
                const std::vector<std::vector<int>> others = search->OthersLeftOut();
                search->ReadmitTours();
                ASSERT_FALSE(found.stopped) << what;
                if (firstOnly) {
                    EXPECT_TRUE(others.empty()) << what;
                }
                std::vector<std::vector<int>> seen{best.tour};
                for (const std::vector<int>& tour : others) {
                    EXPECT_EQ(detail::TourCost(costs, tour), best.total) << what;
                    seen.push_back(detail::InOrder(costs, tour));
                }
                if (found.found) {
                    EXPECT_EQ(found.total, best.total) << what;
                    EXPECT_EQ(detail::TourCost(costs, found.tour), best.total) << what;
                    seen.push_back(detail::InOrder(costs, found.tour));
                }
                std::sort(seen.begin(), seen.end());
                EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << what;
                if (!search->OthersSought()) {
                    ++gaveUp;
                    if (context.Nodes() - before <= nodes || nodes == 0) {
                        // Not for want of nodes: the one found is one more of the least total
                        // than may be known.
                        ++tooMany;
                        EXPECT_FALSE(firstOnly) << what;
                        EXPECT_TRUE(found.found) << what;
                        EXPECT_EQ(seen.size(), detail::SearchPolicy::kMostOptimaSought + 1) << what;
                    }
                    continue;
                }
                ++sought;
                const bool another = found.found || !others.empty();
                if (other) {
                    EXPECT_EQ(another, *other) << what;
                }
                other = another;
            }
        }
    }
    EXPECT_GT(gaveUp, tooMany);
    EXPECT_GT(tooMany, 0);
    EXPECT_GT(sought, 0);
}

// Table t of the searches that leave round trips out in turn, of 8 or 9 towns: symmetric ones
// with copies of towns (two, four or more round trips of the least total) and random ones of a
// few lengths, every fifth one-way, its lengths 10 to 10 + oneWaySpread.
detail::Costs TableWithTies(std::mt19937_64& random, int t, int oneWaySpread) {
    const int n = 8 + t % 2;
    if (t % 5 == 4) return RandomOneWayCosts(random, n, oneWaySpread, 0.0);
    if (t % 5 < 3) return TableWithCopies(random, n - 1 - t % 5 % 2, 1000, 0.0, 1 + t % 5 % 2);
    return RandomSymmetricCosts(random, n, 3, 0.0);
}

// The round trip found and those listed, each in order, sorted.
std::vector<std::vector<int>> KnownInOrder(const detail::Costs& costs, std::vector<int> found,
                                           const std::vector<std::vector<int>>& others) {
    std::vector<std::vector<int>> known{std::move(found)};
    for (const std::vector<int>& tour : others) known.push_back(detail::InOrder(costs, tour));
    std::sort(known.begin(), known.end());
    return known;
}

// A round trip of the table above the least total: the towns in order, shuffled until it is;
// empty when none turns up.
std::vector<int> AboveTheLeast(const detail::Costs& costs, std::int64_t least,
                               std::mt19937_64& random) {
    std::vector<int> tour(detail::Idx(costs.n));
    std::iota(tour.begin(), tour.end(), 0);
    for (int shuffle = 0; shuffle < 100 && detail::TourCost(costs, tour) == least; ++shuffle)
        std::shuffle(tour.begin() + 1, tour.end(), random);
    if (detail::TourCost(costs, tour) == least) return {};
    return tour;
}

// The search for the best with a round trip left out, on tables rich in ties (TableWithTies),
// from one of the least total or from one above it (as after a local search that missed the
// least). Each other round trip of the least total it finds is left out in turn and listed; from
// above, the first of the least total it finds takes the place of the start. Where it looks to
// its end, the one of the least total left out and those listed are every round trip of that
// total, and from the least it finds none below. One-way tables (over the twin towns) leave none
// out in turn: the search returns the first other one it finds.
TEST(FirstInOrderTest, SearchForTheBestLeavesOutEveryRoundTripOfTheLeastTotalInTurn) {
    for (const bool fromAbove : {false, true}) {
        std::mt19937_64 random(fromAbove ? 20261218 : 20261226);
        int complete = 0;
        int several = 0;
        int oneWay = 0;
        for (int t = 0; t < 30; ++t) {
            const detail::Costs costs = TableWithTies(random, t, fromAbove ? 6 : 2);
            const bool symmetric = costs.symmetric;
            SearchControl control;
            detail::SearchContext reference(control);
            const detail::TourResult best = detail::HeldKarpSearch(costs, reference);
            if (!best.found) continue;
            const std::vector<std::vector<int>> optima = RoundTripsOfTotal(costs, best.total);
            const std::vector<int> start =
                fromAbove ? AboveTheLeast(costs, best.total, random) : optima.back();
            if (start.empty()) continue;
            const std::int64_t startTotal = detail::TourCost(costs, start);
            const std::string what = std::string(fromAbove ? "from above" : "from the least") +
                                     ", table " + std::to_string(t) + ", " +
                                     std::to_string(optima.size()) + " of the least total";
            detail::SearchContext context(control);
            const std::unique_ptr<detail::BranchAndBound> search =
                symmetric ? detail::MakeBranchAndCutSearch(costs, context)
                          : detail::MakeTwinTownSearch(costs, context, true);
            ASSERT_TRUE(search->Prepare(startTotal)) << what;
            ASSERT_TRUE(search->LeaveOutTour(start, 0)) << what;
            const detail::TourResult found = search->Search(startTotal, false);
            const std::vector<std::vector<int>> others = search->OthersLeftOut();
            const bool sought = search->OthersSought();
            const bool inTurn = search->FoundLeftOut();
            search->ReadmitTours();
            ASSERT_FALSE(found.stopped) << what;
            if (found.found) {
                EXPECT_EQ(found.total, best.total) << what;
            }
            // The one of the least total that was left out, and those listed.
            const std::vector<std::vector<int>> known =
                KnownInOrder(costs, fromAbove ? detail::InOrder(costs, found.tour) : start, others);
            if (!symmetric) {
                ++oneWay;
                EXPECT_TRUE(others.empty()) << what;
                EXPECT_FALSE(inTurn) << what;
                EXPECT_EQ(found.found, fromAbove || optima.size() > 1) << what;
            } else if (sought) {
                ++complete;
                several += optima.size() > (fromAbove ? 1U : 2U) ? 1 : 0;
                EXPECT_EQ(inTurn, fromAbove) << what;
                EXPECT_EQ(found.found, fromAbove) << what;
                EXPECT_EQ(known, optima) << what;
            } else {
                // More than it may leave out: the last one found is returned.
                EXPECT_GT(optima.size(), detail::SearchPolicy::kMostOptimaSought) << what;
                EXPECT_TRUE(found.found) << what;
                EXPECT_TRUE(std::includes(optima.begin(), optima.end(), known.begin(), known.end()))
                    << what;
            }
            // Every round trip is back in.
            EXPECT_TRUE(search->Search(best.total, true).found) << what;
        }
        EXPECT_GT(complete, 0) << fromAbove;
        EXPECT_GT(several, 0) << fromAbove;
        EXPECT_GT(oneWay, 0) << fromAbove;
    }
}

// The walk over the branch and cut of the table with twins, which leaves a one-way road out as
// the road from the twin of its start, on one-way tables of a few lengths (ties) or many, some
// with roads missing, from a round trip of the least total that the search found: it ends at
// the subset dynamic programming's answer and leaves no road fixed, with the bounds as they are
// or kept below the least total (which sends every town below the next one known to the search
// of its position, several at once).
TEST(FirstInOrderTest, WalkOverTheTwinTownsEndsAtTheFirst) {
    std::mt19937_64 random(20261219);
    int together = 0;
    for (int t = 0; t < 28; ++t) {
        const int n = 8 + t % 7;
        static const int kSpread[] = {2, 6, 60};
        const detail::Costs costs =
            RandomOneWayCosts(random, n, kSpread[t % 3], t % 4 == 0 ? 0.25 : 0.0);
        ASSERT_FALSE(costs.symmetric);
        SearchControl control;
        detail::SearchContext reference(control);
        const detail::TourResult expected = detail::HeldKarpSearch(costs, reference);
        if (!expected.found) continue;
        const std::string what = "table " + std::to_string(t);
        for (const bool weakened : {false, true}) {
            detail::SearchContext context(control);
            const std::unique_ptr<detail::BranchAndBound> inner =
                detail::MakeTwinTownSearch(costs, context, /*linearProgramme=*/true);
            ASSERT_TRUE(inner->Prepare(expected.total)) << what;
            const detail::TourResult start = inner->Search(expected.total, true);
            ASSERT_TRUE(start.found) << what;
            ASSERT_EQ(start.total, expected.total) << what;
            CountingSearch search(*inner, weakened ? expected.total : detail::kInf);
            ASSERT_TRUE(search.ForbidsRoads());
            const detail::TourResult walked =
                detail::WalkInOrder(costs, search, context, expected.total, start.tour);
            ASSERT_TRUE(walked.found) << what << ", weakened " << weakened;
            EXPECT_EQ(walked.tour, expected.tour) << what << ", weakened " << weakened;
            EXPECT_EQ(detail::TourCost(costs, walked.tour), expected.total) << what;
            EXPECT_EQ(search.Fixed(), 0U) << what << ", weakened " << weakened;
            together += search.Together();
        }
    }
    // Some position had towns that only the search could decide, with roads left out.
    EXPECT_GT(together, 0);
}

}  // namespace
}  // namespace salesman
