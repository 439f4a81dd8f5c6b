#include "LinearProgrammeBound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "SearchPolicy.h"

namespace salesman::detail {
namespace {

// Nearest neighbours of every town in the first core (speed choice).
constexpr int kCoreNeighbours = 10;
// Roads joining the core in one round of pricing (speed choice).
constexpr std::size_t kPricedPerRound = 500;
// Reduced costs below this (in the programme's units) price a road into the core.
constexpr double kPriceTolerance = 1e-7;
// The relative rounding error the safe bound allows for: long double sums of up to a few
// million terms stay far below it.
constexpr long double kRelativeMargin = 1e-12L;

}  // namespace

LinearProgrammeBound::LinearProgrammeBound(const Costs& costs, SearchContext& context)
    : costs_(costs),
      context_(context),
      n_(costs.n),
      lp_(MakeClpProgramme(SearchPolicy::FullSteepestEdge(costs.n, context.TwinTowns() > 0))),
      columnOf_(Idx(n_) * Idx(n_), -1),
      roadsOf_(Idx(n_)),
      eliminated_(Idx(n_) * Idx(n_), 0),
      cutsOf_(Idx(n_)),
      rounds_(costs.n, context) {
    std::int64_t largest = 1;
    for (int a = 0; a < n_; ++a) {
        for (int b = a + 1; b < n_; ++b) {
            if (costs_.Road(a, b)) largest = std::max(largest, std::abs(costs_.At(a, b)));
        }
    }
    // The programme sees the lengths divided by a power of two, exactly, so that the
    // simplex works on numbers of a modest range whatever the table's.
    while (static_cast<double>(largest) / scale_ > 1048576.0) scale_ *= 2.0;
    // A power of two: multiplying by its inverse divides exactly.
    inverseScale_ = 1.0L / static_cast<long double>(scale_);
    lp_->SetInterrupt([this] {
        return context_.Poll(static_cast<std::uint64_t>(lp_->Rows()) +
                             static_cast<std::uint64_t>(lp_->Columns()));
    });
    // The degree equations come first, so that roads may be fixed before Prepare (the twin
    // towns fix theirs for good).
    for (int v = 0; v < n_; ++v) lp_->AddRow({}, {}, 2.0, 2.0);
}

LinearProgrammeBound::Outcome LinearProgrammeBound::Prepare(std::int64_t upperBound, int rounds) {
    upper_ = upperBound;
    prepared_ = true;
    for (int v = 0; v < n_; ++v) {
        std::vector<int> near;
        for (int u = 0; u < n_; ++u) {
            if (u != v && costs_.Road(v, u)) near.push_back(u);
        }
        const auto take = std::min<std::size_t>(near.size(), kCoreNeighbours);
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(take),
                          near.end(), [&](int a, int b) {
                              return std::make_pair(costs_.At(v, a), a) <
                                     std::make_pair(costs_.At(v, b), b);
                          });
        for (std::size_t k = 0; k < take; ++k) AddRoad(v, near[k]);
    }
    if (context_.HasBest()) {
        const std::vector<int>& tour = context_.BestTour();
        if (static_cast<int>(tour.size()) == n_) {
            for (std::size_t k = 0; k < tour.size(); ++k) {
                // A first round trip of a sparse table may use missing roads.
                const int a = tour[k];
                const int b = tour[(k + 1) % tour.size()];
                if (costs_.Road(a, b)) AddRoad(a, b);
            }
        }
    }
    const Outcome outcome = Process(upper_, rounds, RoundsAt::kRoot);
    if (outcome == Outcome::kOpen && upper_ < kInf) EliminateAtRoot();
    return outcome;
}

std::int64_t LinearProgrammeBound::Bound() {
    Refresh();
    return last_.empty ? kInf : last_.bound;
}

std::int64_t LinearProgrammeBound::BoundWith(int a, int b) {
    Refresh();
    const std::int64_t bound = BoundWithDualsAtHand(a, b);
    if (bound <= upper_ && last_.old && !last_.empty) {
        last_.stale = true;
        Refresh();
        return BoundWithDualsAtHand(a, b);
    }
    return bound;
}

std::int64_t LinearProgrammeBound::SolvedBoundWith(int a, int b, std::int64_t limit) {
    const std::int64_t cheap = BoundWith(a, b);
    const int j = columnOf_[Road(a, b)];
    if (cheap > limit || j < 0 || lowerOf_[Idx(j)] > 0.5) return cheap;
    const Trial trial = TryBounds(j, 1.0, 1.0, -1, limit);
    return std::max(cheap, trial.bound);
}

std::int64_t LinearProgrammeBound::BoundWithDualsAtHand(int a, int b) const {
    if (last_.empty) return kInf;
    if (Eliminated(a, b)) return upper_ + 1;
    const int j = columnOf_[Road(a, b)];
    long double rc = 0;
    long double magnitude = 0;
    if (j >= 0) {
        rc = last_.rc[Idx(j)];
        magnitude = last_.magnitude[Idx(j)];
        if (lowerOf_[Idx(j)] > 0.5) return last_.bound;
        if (upperOf_[Idx(j)] < 0.5) return upper_ + 1;
        // Its term in the bound was min(0, rc); with the road fixed in it is rc.
        rc = std::max(rc, 0.0L);
    } else {
        rc = OutsideReducedCost(a, b, magnitude);
        rc = std::max(rc, 0.0L);
    }
    return Safe(last_.raw + rc, last_.margin + magnitude * kRelativeMargin);
}

bool LinearProgrammeBound::FixIn(int a, int b) {
    fixMarks_.push_back(changes_.size());
    if (Eliminated(a, b)) {
        last_.empty = true;
        return false;
    }
    int j = columnOf_[Road(a, b)];
    if (j < 0) j = AddRoad(a, b);
    SetBounds(j, 1.0, 1.0);
    if (!FixedRoadsFit()) {
        last_.empty = true;
        return false;
    }
    if (prepared_) Refresh();  // before Prepare the root solves with every fix in
    return !last_.empty;
}

void LinearProgrammeBound::Unfix() {
    Undo(fixMarks_.back());
    fixMarks_.pop_back();
    last_.empty = false;
}

void LinearProgrammeBound::FixOut(int a, int b) {
    fixMarks_.push_back(changes_.size());
    // An eliminated road is out for good; any other joins the core at 0, where pricing cannot
    // free it.
    if (Eliminated(a, b)) return;
    int j = columnOf_[Road(a, b)];
    if (j < 0) j = AddRoad(a, b);
    SetBounds(j, 0.0, 0.0);
}

int LinearProgrammeBound::AddRoad(int a, int b) {
    if (columnOf_[Road(a, b)] >= 0) return columnOf_[Road(a, b)];
    std::vector<int> rows{a, b};
    std::vector<double> values{1.0, 1.0};
    ForEachCutOf(a, b, [&](std::size_t k, bool both) {
        // A subtour cut counts the road when one end lies on its listed side; a comb only
        // when both ends are among its towns.
        const Cut& cut = cuts_[k];
        if (cut.comb != both) return;
        const double value = both ? cut.Coefficient(a, b) : 1.0;
        if (value == 0.0) return;
        rows.push_back(n_ + static_cast<int>(k));
        values.push_back(value);
    });
    const int j =
        lp_->AddColumn(static_cast<double>(costs_.At(a, b)) / scale_, 0.0, 1.0, rows, values);
    for (std::size_t r = 2; r < rows.size(); ++r) {
        cuts_[Idx(rows[r] - n_)].columns.push_back(j);
        cuts_[Idx(rows[r] - n_)].values.push_back(values[r]);
    }
    columnOf_[Road(a, b)] = j;
    columnOf_[Road(b, a)] = j;
    last_.stale = true;  // its reduced cost comes with the next solve
    colA_.push_back(a);
    colB_.push_back(b);
    colCost_.push_back(static_cast<long double>(costs_.At(a, b)) * inverseScale_);
    roadsOf_[Idx(a)].emplace_back(b, j);
    roadsOf_[Idx(b)].emplace_back(a, j);
    lowerOf_.push_back(0.0);
    upperOf_.push_back(1.0);
    return j;
}

void LinearProgrammeBound::SetBounds(int j, double lower, double upper) {
    changes_.push_back({j, lowerOf_[Idx(j)], upperOf_[Idx(j)]});
    Rebound(j, lower, upper);
}

void LinearProgrammeBound::Undo(std::size_t mark) {
    while (changes_.size() > mark) {
        const Change change = changes_.back();
        changes_.pop_back();
        Rebound(change.column, change.lower, change.upper);
    }
}

long double LinearProgrammeBound::Term(std::size_t j) const {
    return last_.rc[j] < 0 ? last_.rc[j] * upperOf_[j] : last_.rc[j] * lowerOf_[j];
}

void LinearProgrammeBound::Rebound(int j, double lower, double upper) {
    const bool known = Idx(j) < last_.rc.size();
    if (known) last_.raw -= Term(Idx(j));
    lowerOf_[Idx(j)] = lower;
    upperOf_[Idx(j)] = upper;
    lp_->SetColumnBounds(j, lower, upper);
    last_.old = true;
    if (known) {
        last_.raw += Term(Idx(j));
        last_.margin += last_.magnitude[Idx(j)] * kRelativeMargin;
        last_.bound = Safe(last_.raw, last_.margin);
    } else {
        // A road that joined after the last solve: its term is not at hand.
        last_.stale = true;
    }
}

void LinearProgrammeBound::Refresh() {
    if (!last_.stale) return;
    if (Process(upper_, 0, RoundsAt::kNode) == Outcome::kStopped) stopped_ = true;
}

std::int64_t LinearProgrammeBound::Safe(long double raw, long double margin) const {
    const long double total = std::ceil((raw - margin) * static_cast<long double>(scale_));
    if (total >= static_cast<long double>(kInf)) return kInf;
    if (total <= -static_cast<long double>(kInf)) return -kInf;
    return static_cast<std::int64_t>(total);
}

bool LinearProgrammeBound::FixedRoadsFit() const {
    std::vector<int> degree(Idx(n_), 0);
    std::vector<int> parent(Idx(n_));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int v) {
        while (parent[Idx(v)] != v) v = parent[Idx(v)] = parent[Idx(parent[Idx(v)])];
        return v;
    };
    int joined = 0;
    for (std::size_t j = 0; j < colA_.size(); ++j) {
        if (lowerOf_[j] < 0.5) continue;
        const int a = colA_[j];
        const int b = colB_[j];
        if (++degree[Idx(a)] > 2 || ++degree[Idx(b)] > 2) return false;
        const int ra = find(a);
        const int rb = find(b);
        if (ra == rb) return joined + 1 == n_;  // closes a cycle: only the whole round trip
        parent[Idx(ra)] = rb;
        ++joined;
    }
    return true;
}

LinearProgrammeBound::Outcome LinearProgrammeBound::Process(std::int64_t limit, int rounds,
                                                            RoundsAt at) {
    const bool root = at == RoundsAt::kRoot;
    last_.empty = false;
    if (!FixedRoadsFit()) {
        last_.empty = true;
        last_.bound = kInf;
        return Outcome::kEmpty;
    }
    std::vector<long double> risen;  // the bound after each round's cuts
    for (int round = 0;; ++round) {
        const LinearProgramme::Status status = lp_->Solve();
        if (status == LinearProgramme::Status::kInterrupted) {
            stopped_ = true;
            Evaluate();
            return Outcome::kStopped;
        }
        if (status != LinearProgramme::Status::kOptimal) {
            if (context_.Stopped()) {
                stopped_ = true;
                Evaluate();
                return Outcome::kStopped;
            }
            if (GrowCore()) continue;
            if (status == LinearProgramme::Status::kInfeasible && lp_->ConfirmInfeasible()) {
                last_.empty = true;
                last_.bound = kInf;
                return Outcome::kEmpty;
            }
            // Numerical trouble with every road in, or infeasible unproven: the duals still
            // bound, and branching goes on from the values at hand.
            Evaluate();
            x_ = lp_->Primal();
            return Outcome::kOpen;
        }
        Evaluate();
        if (last_.bound > limit) {
            last_.empty = true;
            return Outcome::kEmpty;
        }
        if (root) context_.Bound(last_.bound);
        if (Price()) continue;
        x_ = lp_->Primal();
        if (round >= rounds) break;
        risen.push_back(last_.raw);
        if (rounds_.TailingOff(risen, root)) break;
        if (context_.Poll(0)) {
            stopped_ = true;
            return Outcome::kStopped;
        }
        // Every change of the cuts is followed by a solve and its bound.
        if (!rounds_.Separate(*this, at)) break;
    }
    return Outcome::kOpen;
}

void LinearProgrammeBound::Evaluate() {
    last_.duals = lp_->RowDuals();
    const std::vector<double>& y = last_.duals;
    const std::size_t m = colA_.size();
    last_.cutDual.assign(cuts_.size(), 0.0);
    long double raw = 0;
    long double magnitude = 0;
    for (int v = 0; v < n_; ++v) {
        raw += 2.0L * y[Idx(v)];
        magnitude += std::fabs(2.0L * y[Idx(v)]);
    }
    // The duals of >= rows are taken at 0 or more, those of <= rows at 0 or less.
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        const double dual = y[Idx(n_) + k];
        last_.cutDual[k] = cuts_[k].comb ? std::min(0.0, dual) : std::max(0.0, dual);
        raw += static_cast<long double>(cuts_[k].rhs) * last_.cutDual[k];
        magnitude += std::fabs(static_cast<long double>(cuts_[k].rhs) * last_.cutDual[k]);
    }
    last_.rc.assign(m, 0.0L);
    last_.magnitude.assign(m, 0.0L);
    for (std::size_t j = 0; j < m; ++j) {
        const long double c = colCost_[j];
        const long double ya = y[Idx(colA_[j])];
        const long double yb = y[Idx(colB_[j])];
        last_.rc[j] = c - ya - yb;
        last_.magnitude[j] = std::fabs(c) + std::fabs(ya) + std::fabs(yb);
    }
    last_.town.assign(Idx(n_), 0.0L);
    for (int v = 0; v < n_; ++v) last_.town[Idx(v)] = y[Idx(v)];
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        if (last_.cutDual[k] == 0.0) continue;
        const Cut& cut = cuts_[k];
        for (std::size_t e = 0; e < cut.columns.size(); ++e) {
            const long double term = static_cast<long double>(cut.values[e]) * last_.cutDual[k];
            last_.rc[Idx(cut.columns[e])] -= term;
            last_.magnitude[Idx(cut.columns[e])] += std::fabs(term);
        }
        if (cut.comb) continue;
        // The key of a subtour cut lists the towns of its set after the family.
        for (std::size_t e = 1; e < cut.key.size(); ++e)
            last_.town[Idx(cut.key[e])] += last_.cutDual[k];
    }
    for (std::size_t j = 0; j < m; ++j) {
        const long double term =
            last_.rc[j] < 0 ? last_.rc[j] * upperOf_[j] : last_.rc[j] * lowerOf_[j];
        if (term != 0) {
            raw += term;
            magnitude += last_.magnitude[j];
        }
    }
    // Roads outside the core: each could still be taken at 1. The list keeps them in the
    // order of the table, and loses those that joined the core or left for good since.
    last_.priced.clear();
    if (!outsideListed_) ListOutside();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < outside_.size(); ++k) {
        const auto [a, b] = outside_[k];
        if (columnOf_[Road(a, b)] >= 0 || Eliminated(a, b)) continue;
        outside_[kept++] = outside_[k];
        // Every road must be counted: a stop is seen by the caller.
        if (k % Idx(n_) == 0) static_cast<void>(context_.Poll(Idx(n_)));
        long double mag = 0;
        const long double rc = OutsideReducedCost(a, b, mag);
        if (rc >= 0) continue;
        raw += rc;
        magnitude += mag;
        if (rc < -kPriceTolerance) last_.priced.emplace_back(rc, Road(a, b));
    }
    outside_.resize(kept);
    last_.raw = raw;
    last_.margin = magnitude * kRelativeMargin;
    last_.bound = Safe(last_.raw, last_.margin);
    last_.stale = false;
    last_.old = false;
}

void LinearProgrammeBound::ListCut(std::size_t k) {
    for (const int v : cuts_[k].scan) cutsOf_[Idx(v)].push_back(static_cast<int>(k));
}

void LinearProgrammeBound::ListOutside() {
    outside_.clear();
    for (int a = 0; a < n_; ++a) {
        for (int b = a + 1; b < n_; ++b) {
            if (costs_.Road(a, b) && columnOf_[Road(a, b)] < 0 && !Eliminated(a, b))
                outside_.emplace_back(a, b);
        }
    }
    outsideListed_ = true;
}

std::size_t LinearProgrammeBound::OutsideRoads(bool everyRoad) const {
    std::size_t count = 0;
    const auto outside = [&](int a, int b) {
        return costs_.Road(a, b) && columnOf_[Road(a, b)] < 0 && !Eliminated(a, b);
    };
    if (everyRoad || !outsideListed_) {
        for (int a = 0; a < n_; ++a) {
            for (int b = a + 1; b < n_; ++b) count += outside(a, b) ? 1U : 0U;
        }
    } else {
        for (const auto& [a, b] : outside_) count += outside(a, b) ? 1U : 0U;
    }
    return count;
}

long double LinearProgrammeBound::OutsideReducedCost(int a, int b, long double& magnitude) const {
    const long double c = static_cast<long double>(costs_.At(a, b)) * inverseScale_;
    // A cut crossed by the road holds a or b, so the town sums over-count what is taken off.
    const long double estimate = c - last_.town[Idx(a)] - last_.town[Idx(b)];
    magnitude = std::fabs(c) + std::fabs(last_.town[Idx(a)]) + std::fabs(last_.town[Idx(b)]);
    if (estimate >= 0) return estimate;
    long double rc = c - static_cast<long double>(last_.duals[Idx(a)]) -
                     static_cast<long double>(last_.duals[Idx(b)]);
    // Combs are left out: their duals are 0 or less, so each would only add to rc.
    ForEachCutOf(a, b, [&](std::size_t k, bool both) {
        if (!both && !cuts_[k].comb && last_.cutDual[k] > 0.0) {
            rc -= last_.cutDual[k];
            magnitude += last_.cutDual[k];
        }
    });
    return rc;
}

bool LinearProgrammeBound::Price() {
    if (last_.priced.empty()) return false;
    const std::size_t take = std::min(last_.priced.size(), kPricedPerRound);
    std::partial_sort(last_.priced.begin(),
                      last_.priced.begin() + static_cast<std::ptrdiff_t>(take), last_.priced.end());
    for (std::size_t k = 0; k < take; ++k) {
        const std::size_t road = last_.priced[k].second;
        AddRoad(static_cast<int>(road / Idx(n_)), static_cast<int>(road % Idx(n_)));
    }
    return true;
}

bool LinearProgrammeBound::GrowCore() {
    // Every road that may join is in since the core reached every town: roads only ever leave
    // for good (eliminated) after that.
    if (reach_ == n_) return false;
    reach_ = std::min(n_, reach_ == 0 ? 2 * kCoreNeighbours : 2 * reach_);
    bool added = false;
    for (int v = 0; v < n_; ++v) {
        std::vector<int> near;
        for (int u = 0; u < n_; ++u) {
            if (u != v && costs_.Road(v, u) && !Eliminated(v, u)) near.push_back(u);
        }
        std::sort(near.begin(), near.end(), [&](int a, int b) {
            return std::make_pair(costs_.At(v, a), a) < std::make_pair(costs_.At(v, b), b);
        });
        for (std::size_t k = 0; k < near.size() && k < Idx(reach_); ++k) {
            if (columnOf_[Road(v, near[k])] >= 0) continue;
            AddRoad(v, near[k]);
            added = true;
        }
    }
    return added;
}

std::vector<Cut> LinearProgrammeBound::DropSlackCuts(int rounds, double tolerance) {
    std::vector<char> out(cuts_.size(), 0);
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        if (!cuts_[k].leavesOut && cuts_[k].Age(Activity(cuts_[k]), tolerance) >= rounds)
            out[k] = 1;
    }
    return TakeOut(out);
}

std::vector<Cut> LinearProgrammeBound::TakeOut(const std::vector<char>& out) {
    std::vector<int> rows;
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        if (out[k] != 0) rows.push_back(n_ + static_cast<int>(k));
    }
    std::vector<Cut> left;
    if (rows.empty()) return left;
    lp_->DeleteRows(rows);
    std::vector<Cut> kept;
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        if (out[k] != 0) {
            known_.erase(cuts_[k].key);
            left.push_back(std::move(cuts_[k]));
        } else {
            kept.push_back(std::move(cuts_[k]));
        }
    }
    cuts_ = std::move(kept);
    for (std::vector<int>& cuts : cutsOf_) cuts.clear();
    for (std::size_t k = 0; k < cuts_.size(); ++k) ListCut(k);
    return left;
}

void LinearProgrammeBound::LeaveOut(const std::vector<int>& tour) {
    Cut cut = LeavingOutCut(tour);
    if (known_.contains(cut.key)) return;
    Gather(cut);
    Insert(std::move(cut));
    last_.stale = true;
    Refresh();
}

void LinearProgrammeBound::ReadmitLeftOut() {
    std::vector<char> out(cuts_.size(), 0);
    for (std::size_t k = 0; k < cuts_.size(); ++k) out[k] = cuts_[k].leavesOut ? 1 : 0;
    if (TakeOut(out).empty()) return;
    last_.stale = true;
    Refresh();
}

double LinearProgrammeBound::Activity(const Cut& cut) const {
    double activity = 0.0;
    for (std::size_t e = 0; e < cut.columns.size(); ++e)
        activity += cut.values[e] * x_[Idx(cut.columns[e])];
    return activity;
}

bool LinearProgrammeBound::AddCut(Cut cut, double tolerance) {
    if (known_.contains(cut.key)) return false;
    Gather(cut);
    if (!cut.ViolatedBy(Activity(cut), tolerance)) return false;
    Insert(std::move(cut));
    return true;
}

void LinearProgrammeBound::Gather(Cut& cut) const {
    std::vector<std::pair<int, double>> entries;
    cut.ForEachRoad(roadsOf_, [&](const std::pair<int, int>& road, double value) {
        entries.emplace_back(road.second, value);
    });
    std::sort(entries.begin(), entries.end());
    for (const auto& [j, value] : entries) {
        cut.columns.push_back(j);
        cut.values.push_back(value);
    }
}

void LinearProgrammeBound::Insert(Cut cut) {
    known_.insert(cut.key);
    if (cut.comb) {
        lp_->AddRow(cut.columns, cut.values, -LinearProgramme::kUnbounded, cut.rhs);
    } else {
        lp_->AddRow(cut.columns, cut.values, cut.rhs, LinearProgramme::kUnbounded);
    }
    cuts_.push_back(std::move(cut));
    ListCut(cuts_.size() - 1);
}

LinearProgrammeBound::Trial LinearProgrammeBound::TryBounds(int j, double lower, double upper,
                                                            int iterations, std::int64_t limit) {
    Trial trial;
    trial.bound = last_.bound;
    // The solve and its bound replace what the last full solve left; all of it comes back.
    const bool alone = !inTrials_;
    if (alone) BeginTrials();
    Evaluation saved = last_;

    const std::size_t mark = Mark();
    SetBounds(j, lower, upper);
    // Half a unit above the limit: the safe bound is then above it unless roads outside the
    // core take it down again.
    const double objectiveLimit =
        limit >= kInf ? LinearProgramme::kUnbounded : (static_cast<double>(limit) + 0.5) / scale_;
    const LinearProgramme::Status status = lp_->SolveWithin(iterations, objectiveLimit);
    if (status == LinearProgramme::Status::kInterrupted) {
        trial.stopped = true;
        stopped_ = true;
    } else {
        trial.rise = static_cast<long double>(lp_->Objective() - trialBase_);
        trial.infeasible = status == LinearProgramme::Status::kInfeasible;
        // The bound over every road, which costs a pass over the roads outside the core, is
        // worked out only when the objective comes near the limit: the bound of the same duals
        // is the objective less the roads outside, so below the limit it cannot pass it. (The
        // margin allows for the simplex's perturbation of the lengths; a trial left out only
        // prunes nothing.)
        const double reach = static_cast<double>(limit) * (1.0 - 1e-5) - 1.0;
        const bool near = (status != LinearProgramme::Status::kOptimal &&
                           status != LinearProgramme::Status::kIterationLimit) ||
                          lp_->Objective() * scale_ > reach;
        if (near) {
            // Whatever the status, the duals bound the programme with the new bounds.
            Evaluate();
            trial.bound = last_.bound;
        }
    }
    Undo(mark);
    last_ = std::move(saved);
    lp_->RestoreBasis(trialBasis_);
    if (alone) EndTrials();
    return trial;
}

void LinearProgrammeBound::BeginTrials() {
    inTrials_ = true;
    trialBase_ = lp_->Objective();
    trialBasis_ = lp_->SaveBasis();
}

void LinearProgrammeBound::EndTrials() {
    inTrials_ = false;
    trialBasis_ = LinearProgramme::Basis{};
}

void LinearProgrammeBound::FixByReducedCost(std::int64_t limit) {
    for (std::size_t j = 0; j < colA_.size(); ++j) {
        if (lowerOf_[j] > 0.5 || upperOf_[j] < 0.5) continue;
        const long double margin = last_.margin + last_.magnitude[j] * kRelativeMargin;
        if (last_.rc[j] > 0 && Safe(last_.raw + last_.rc[j], margin) > limit) {
            SetBounds(static_cast<int>(j), 0.0, 0.0);
        } else if (last_.rc[j] < 0 && Safe(last_.raw - last_.rc[j], margin) > limit) {
            SetBounds(static_cast<int>(j), 1.0, 1.0);
        }
    }
}

void LinearProgrammeBound::EliminateAtRoot() {
    for (std::size_t j = 0; j < colA_.size(); ++j) {
        // A road fixed in already counts its reduced cost; it is not a road to leave out.
        if (last_.rc[j] <= 0 || lowerOf_[j] > 0.5) continue;
        const long double margin = last_.margin + last_.magnitude[j] * kRelativeMargin;
        if (Safe(last_.raw + last_.rc[j], margin) > upper_) {
            lowerOf_[j] = 0.0;
            upperOf_[j] = 0.0;
            lp_->SetColumnBounds(static_cast<int>(j), 0.0, 0.0);
            eliminated_[Road(colA_[j], colB_[j])] = 1;
            eliminated_[Road(colB_[j], colA_[j])] = 1;
        }
    }
    for (int a = 0; a < n_; ++a) {
        for (int b = a + 1; b < n_; ++b) {
            if (!costs_.Road(a, b) || columnOf_[Road(a, b)] >= 0) continue;
            long double magnitude = 0;
            const long double rc = OutsideReducedCost(a, b, magnitude);
            if (rc <= 0) continue;
            if (Safe(last_.raw + rc, last_.margin + magnitude * kRelativeMargin) > upper_) {
                eliminated_[Road(a, b)] = 1;
                eliminated_[Road(b, a)] = 1;
            }
        }
    }
}

}  // namespace salesman::detail
