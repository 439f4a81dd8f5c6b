#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "CutPool.h"
#include "CutRounds.h"
#include "LinearProgramme.h"
#include "SearchCore.h"

namespace salesman::detail {

// The bound of the branch and cut: a linear programme over a sparse core of roads (the nearest
// neighbours of every town and the roads of the best round trip) with the degree equations and
// the cuts, solved by the dual simplex and warm-started at every step. Roads outside the core
// join it when their reduced cost shows that they could lower the bound. Every bound that prunes
// is computed from the duals over every road of the table, in long double with a margin for
// rounding, so no floating-point error of the simplex can make it too high. Roads are fixed and
// freed on a trail that the search undoes to a mark.
class LinearProgrammeBound {
public:
    enum class Outcome { kEmpty, kStopped, kOpen };

    LinearProgrammeBound(const Costs& costs, SearchContext& context);

    // Builds the core, solves the root with up to that many rounds of cuts and, given a round
    // trip of total upperBound, leaves out for good the roads no better one can use.
    Outcome Prepare(std::int64_t upperBound, int rounds);

    // Solves, prices roads outside the core and adds cuts for up to that many rounds, of the
    // families the rounds get there.
    Outcome Process(std::int64_t limit, int rounds, RoundsAt at);

    // The bound of the roads as they stand, solved again first when roads joined.
    [[nodiscard]] std::int64_t Bound();
    // The bound of the last solve or change of the column bounds, as it is.
    [[nodiscard]] std::int64_t BoundAtHand() const { return last_.bound; }
    // A lower bound with the road a-b fixed in as well, from the duals at hand; when those do
    // not show it above the best total and roads were fixed since they were found, from those
    // of a fresh solve.
    [[nodiscard]] std::int64_t BoundWith(int a, int b);
    // A lower bound with the road a-b fixed in as well, from a solve with it fixed that stops
    // once past limit; the programme is left as it was, its solution and bound too.
    [[nodiscard]] std::int64_t SolvedBoundWith(int a, int b, std::int64_t limit);

    // Fixes the road a-b in; false when no round trip can then have a total within the limit
    // of the elimination at the root. Every FixIn is undone by one Unfix.
    // The bound after a fix comes from the duals at hand, without solving again: a walk down
    // in order fixes hundreds of roads, and the search of each prefix solves anyway.
    bool FixIn(int a, int b);
    void Unfix();
    // Fixes the road a-b out, undone by one Unfix as FixIn is; the bound at hand stays that of
    // the duals at hand until the next solve.
    void FixOut(int a, int b);
    // Forgets that the programme was found empty: the nodes of a search below were, not the
    // roads as they stand.
    void Reopen() { last_.empty = false; }
    // Whether the last solve or fix left no round trip within the limit.
    [[nodiscard]] bool Empty() const { return last_.empty; }

    // The trail of column bounds: a mark to undo to, a change, and the undoing.
    [[nodiscard]] std::size_t Mark() const { return changes_.size(); }
    void SetBounds(int j, double lower, double upper);
    void Undo(std::size_t mark);

    // What a trial of new bounds for one road shows: how far the programme's objective rose in
    // a dual simplex of a few iterations from the basis of the last solve, in the programme's
    // units; and, when that came near the limit, the safe bound of the duals it reached (a bound
    // whether or not it got to the optimum), else the bound at hand.
    struct Trial {
        std::int64_t bound = 0;
        long double rise = 0;
        bool infeasible = false;  // no solution within the core (roads outside may still have one)
        bool stopped = false;     // a stop came: nothing is known
    };
    // Tries road j between those bounds for at most that many iterations, ending early once
    // the bound is clearly above limit; afterwards the programme, its basis and the bound at
    // hand are as they were.
    Trial TryBounds(int j, double lower, double upper, int iterations, std::int64_t limit);
    // Around a run of trials from the same solution, which then all start from its basis and
    // measure their rises from its objective; column bounds may change in between (a road a
    // trial showed fixed), not the rows or columns.
    void BeginTrials();
    void EndTrials();

    // Fixes out the free roads whose reduced cost shows that no round trip with them has a
    // total within the limit, and in those without which none has.
    void FixByReducedCost(std::int64_t limit);
    // With the programme infeasible over the core, the next nearest roads of every town join
    // it; false when every road not eliminated is in already.
    bool GrowCore();

    // The columns of the core: their roads, whether they are free, and the last solution.
    [[nodiscard]] std::size_t Columns() const { return colA_.size(); }
    [[nodiscard]] int From(std::size_t j) const { return colA_[j]; }
    [[nodiscard]] int To(std::size_t j) const { return colB_[j]; }
    [[nodiscard]] bool Free(std::size_t j) const { return lowerOf_[j] < 0.5 && upperOf_[j] > 0.5; }
    [[nodiscard]] const std::vector<double>& X() const { return x_; }
    // The cuts in the programme (row n + k is cut k), and the left side of one at the last
    // solution.
    [[nodiscard]] const std::vector<Cut>& Cuts() const { return cuts_; }
    [[nodiscard]] double Activity(const Cut& cut) const;
    // Adds the cut as a row when it is new and the last solution violates it by more than
    // tolerance.
    bool AddCut(Cut cut, double tolerance);
    // Takes out of the programme the cuts slack by more than tolerance for that many rounds in
    // a row, counting this one, and returns them.
    std::vector<Cut> DropSlackCuts(int rounds, double tolerance);
    // Leaves the round trip (every town once) out of the programme, by a row that stays until
    // ReadmitLeftOut takes every such row out again; both solve again.
    void LeaveOut(const std::vector<int>& tour);
    void ReadmitLeftOut();
    [[nodiscard]] bool LeftOut(const std::vector<int>& tour) const {
        return known_.contains(LeavingOutCut(tour).key);
    }
    // A stop came during a solve.
    [[nodiscard]] bool Stopped() const { return stopped_; }
    // The roads outside the core not eliminated, counted over the list the bound keeps of
    // them, or over every road of the table (which the list must agree with).
    [[nodiscard]] std::size_t OutsideRoads(bool everyRoad) const;

private:
    struct Change {
        int column;
        double lower;
        double upper;
    };

    // What the duals of the last solve show: the bound they give over every road and what it is
    // made of, kept as one so that a trial can put it back as it was.
    struct Evaluation {
        std::vector<double> duals;
        std::vector<double> cutDual;  // the cuts' duals with the sign their rows allow
        std::vector<long double> rc;  // per column
        std::vector<long double> magnitude;
        std::vector<long double> town;  // the town's dual plus those of the cuts holding it
        std::vector<std::pair<long double, std::size_t>> priced;  // outside roads below 0
        long double raw = 0;
        long double margin = 0;
        std::int64_t bound = 0;
        bool empty = false;
        bool stale = false;  // a road joined since the last solve
        bool old = false;    // roads were fixed or freed since the last solve
    };

    [[nodiscard]] std::size_t Road(int a, int b) const { return Idx(a) * Idx(n_) + Idx(b); }
    [[nodiscard]] bool Eliminated(int a, int b) const { return eliminated_[Road(a, b)] != 0; }

    [[nodiscard]] std::int64_t BoundWithDualsAtHand(int a, int b) const;
    // The cut's roads in the core with their coefficients; then its row in the programme.
    void Gather(Cut& cut) const;
    void Insert(Cut cut);
    // Takes the cuts marked out of the programme and returns them.
    std::vector<Cut> TakeOut(const std::vector<char>& out);
    int AddRoad(int a, int b);
    // The road's term in the bound, min over its bounds of rc x.
    [[nodiscard]] long double Term(std::size_t j) const;
    // New bounds of a road, and the bound of the duals at hand with them: the same duals bound
    // every choice of the column bounds, so only the road's own term changes.
    void Rebound(int j, double lower, double upper);
    // Solves again when a road joined the programme since the last solve.
    void Refresh();
    // The lowest total at least that real bound (in the programme's units) less its margin.
    [[nodiscard]] std::int64_t Safe(long double raw, long double margin) const;
    // The fixed-in roads leave each town at most two and close no cycle short of all towns.
    [[nodiscard]] bool FixedRoadsFit() const;
    // The bound of the duals at hand over every road of the table: with y the row duals (those
    // of the cuts taken as at least 0, as the inequalities need), every round trip x obeying the
    // column bounds costs c x = y b + (c - y A) x >= y b + sum over the roads of the least of
    // (c - y A) x over the road's bounds, whatever y is. So it holds whatever the simplex's
    // accuracy; summed in long double, with a margin for the rounding of the sum.
    void Evaluate();
    // The reduced cost of a road outside the core, or a lower estimate of it when that is 0 or
    // more (all the bound needs then); its magnitude for the margin.
    long double OutsideReducedCost(int a, int b, long double& magnitude) const;
    // Lists cut k under the towns of its scan.
    void ListCut(std::size_t k);
    // Calls f(k, both) in ascending order for every cut k listing town a or b, both telling
    // whether it lists the two.
    template <typename F>
    void ForEachCutOf(int a, int b, F f) const {
        const std::vector<int>& p = cutsOf_[Idx(a)];
        const std::vector<int>& q = cutsOf_[Idx(b)];
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < p.size() || j < q.size()) {
            if (j == q.size() || (i < p.size() && p[i] < q[j])) {
                f(Idx(p[i++]), false);
            } else if (i == p.size() || q[j] < p[i]) {
                f(Idx(q[j++]), false);
            } else {
                f(Idx(p[i]), true);
                ++i;
                ++j;
            }
        }
    }
    // Lists the roads outside the core not eliminated, in the order of the table.
    void ListOutside();
    // Roads outside the core whose reduced cost is below 0 join it, the most negative first.
    bool Price();
    // At the root, roads that no round trip within the best total can use leave for good.
    void EliminateAtRoot();

    const Costs& costs_;
    SearchContext& context_;
    int n_;
    std::unique_ptr<LinearProgramme> lp_;
    double scale_ = 1.0;
    long double inverseScale_ = 1.0L;
    std::int64_t upper_ = kInf;  // roads are eliminated for round trips up to this total

    std::vector<int> colA_;
    std::vector<int> colB_;
    std::vector<long double> colCost_;  // in the programme's units
    std::vector<double> lowerOf_;
    std::vector<double> upperOf_;
    std::vector<int> columnOf_;  // by road a * n + b, both directions; -1 outside the core
    std::vector<std::vector<std::pair<int, int>>> roadsOf_;  // per town: (other town, column)
    std::vector<char> eliminated_;  // by road: in no round trip of total up to upper_
    // The roads (a < b) outside the core not eliminated, and maybe some that joined it or were
    // eliminated since the last Evaluate, which drops those.
    std::vector<std::pair<int, int>> outside_;
    bool outsideListed_ = false;
    int reach_ = 0;
    std::vector<Cut> cuts_;                 // row n + k
    std::vector<std::vector<int>> cutsOf_;  // per town, the cuts whose scan holds it, ascending
    std::set<std::vector<int>> known_;      // the keys of the cuts in the programme
    // Which cuts join and leave between two solves, through AddCut and DropSlackCuts.
    CutRounds rounds_;
    std::vector<Change> changes_;
    std::vector<std::size_t> fixMarks_;

    // The objective and basis of the last solve at BeginTrials, which every trial starts from.
    double trialBase_ = 0;
    LinearProgramme::Basis trialBasis_;
    bool stopped_ = false;
    bool inTrials_ = false;  // between BeginTrials and EndTrials
    bool prepared_ = false;  // whether Prepare has built the programme's core
    // The last solve and its bound.
    std::vector<double> x_;
    Evaluation last_;
};

}  // namespace salesman::detail
