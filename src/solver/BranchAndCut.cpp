#include "BranchAndCut.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "LinearProgrammeBound.h"
#include "SearchPolicy.h"
#include "TourHeuristic.h"

namespace salesman::detail {
namespace {

// Values this close to 0 or 1 count as whole.
constexpr double kWhole = 1e-6;
// Rounds of cuts at the root (speed choice); a node's are SearchPolicy::NodeRounds.
constexpr int kRootRounds = 1000;
// Nodes between two round trips built from the programme's solution, and the kicks of the
// local search that improves each (speed choice).
constexpr int kTourEveryNodes = 25;
constexpr int kTourKicks = 10;
// Strong branching: the fractional roads nearest to a half tried at a node of depth up to
// kShallow and deeper, and the dual simplex iterations of each trial (speed choices).
constexpr int kShallow = 8;
constexpr std::size_t kShallowCandidates = 5;
constexpr std::size_t kDeepCandidates = 3;
// Fewer iterations leave the trials too far from the children's bounds to tell the roads apart:
// with 60, pr76 took 99 nodes, with 150 31.
constexpr int kTrialIterations = 150;
// The least rise a child's trial counts with, so that a candidate that raises one child's bound
// alone still scores by that (in the programme's units).
constexpr long double kLeastRise = 1e-6L;

// The round trip through the two neighbours every town has in next (next[2v], next[2v + 1]),
// from town 0 towards first; empty when the pairs make no single round trip of all n towns.
std::vector<int> RoundTripOfPairs(const std::vector<int>& next, int first, int n) {
    std::vector<int> tour{0};
    int previous = 0;
    int town = first;
    while (town != 0 && static_cast<int>(tour.size()) < n) {
        tour.push_back(town);
        const int after =
            next[Idx(town) * 2] == previous ? next[Idx(town) * 2 + 1] : next[Idx(town) * 2];
        previous = town;
        town = after;
    }
    if (static_cast<int>(tour.size()) != n || town != 0) return {};
    return tour;
}

// The search tree over the programme's bound: a node solves with a few rounds of cuts, takes the
// solution when it is a round trip, and otherwise branches on a fractional road, depth first.
class BranchAndCut final : public BranchAndBound {
public:
    BranchAndCut(const Costs& costs, SearchContext& context)
        : costs_(costs),
          context_(context),
          n_(costs.n),
          programme_(std::make_unique<LinearProgrammeBound>(costs, context)),
          towns_(context.TwinTowns() > 0 ? context.TwinTowns() : costs.n),
          scoresByRecord_(SearchPolicy::ScoresByRecord(towns_)),
          nodeRounds_(SearchPolicy::NodeRounds(towns_, context.TwinTowns() > 0)) {}

    bool Prepare(std::int64_t upperBound) override {
        const LinearProgrammeBound::Outcome outcome = programme_->Prepare(upperBound, kRootRounds);
        if (outcome == LinearProgrammeBound::Outcome::kEmpty) return false;
        rootX_ = programme_->X();
        return true;
    }

    [[nodiscard]] std::int64_t Bound() const override { return programme_->Bound(); }

    bool Fix(int a, int b) override {
        fixed_.emplace_back(a, b);
        return programme_->FixIn(a, b);
    }

    [[nodiscard]] bool ForbidsRoads() const override { return true; }

    // A road fixed out holds a place among those fixed from outside, so that one Unfix undoes it.
    bool Forbid(int a, int b) override {
        fixed_.emplace_back(-1, -1);
        programme_->FixOut(a, b);
        return !programme_->Empty();
    }

    bool LeaveOutTour(const std::vector<int>& tour, std::uint64_t nodes) override {
        programme_->LeaveOut(tour);
        leftOutTotal_ = std::min(leftOutTotal_, TourCost(costs_, tour));
        othersNodes_ = nodes;
        return true;
    }

    void ReadmitTours() override {
        programme_->ReadmitLeftOut();
        leftOutTotal_ = kInf;
        othersNodes_ = 0;
    }

    [[nodiscard]] std::vector<std::vector<int>> OthersLeftOut() const override { return others_; }

    [[nodiscard]] bool OthersSought() const override { return othersSought_; }

    [[nodiscard]] bool FoundLeftOut() const override { return foundLeftOut_; }

    [[nodiscard]] std::int64_t BoundWith(int a, int b) const override {
        return programme_->BoundWith(a, b);
    }
    [[nodiscard]] std::int64_t SolvedBoundWith(int a, int b, std::int64_t limit) override {
        return programme_->SolvedBoundWith(a, b, limit);
    }

    void Unfix() override {
        programme_->Unfix();
        fixed_.pop_back();
    }

    // The bound after the rounds of cuts a node of the search gets, with the roads fixed so far;
    // the cuts found stay for the search that may follow.
    std::int64_t RaisedBound(std::int64_t limit) override {
        if (programme_->Empty()) return kInf;
        const LinearProgrammeBound::Outcome outcome =
            programme_->Process(limit, nodeRounds_, RoundsAt::kNode);
        return outcome == LinearProgrammeBound::Outcome::kEmpty ? kInf : programme_->BoundAtHand();
    }

    // A round trip after the root's solution (see GreedyTour), for the local search.
    [[nodiscard]] std::vector<int> StartTour() const override {
        // Up to kManyTowns the first local search had ten kicks a town and seldom leaves
        // anything to find; a second one from here would cost as much again. On the twin
        // towns of a one-way table n_ counts both twins, so that tables of 101 to 200 towns
        // get this one too, which they need: the first local search, whose moves keep every
        // stretch in its direction, leaves ftv170 at 2802, and this one finds its optimum
        // 2755 (without it the proof took 31 processor s instead of 2.3).
        if (n_ <= SearchPolicy::kManyTowns) return {};
        return GreedyTour(rootX_);
    }

    TourResult Search(std::int64_t limit, bool firstOnly) override {
        result_ = TourResult{};
        limit_ = limit;
        firstOnly_ = firstOnly;
        done_ = false;
        depth_ = 0;
        searchNodes_ = 0;
        othersSought_ = true;
        foundLeftOut_ = false;
        others_.clear();
        Node();
        if (stopped_ || programme_->Stopped()) result_.stopped = true;
        // The nodes below were emptied, not the roads as they stand.
        programme_->Reopen();
        return result_;
    }

private:
    // A round trip after a solution x of the programme: roads taken greedily by their value,
    // the shorter of equals first, as long as each town keeps at most two and no cycle closes
    // early; the paths left are then joined end to end, nearest first. The roads at 1 are
    // mostly those of the best round trips, which the local search then finds.
    [[nodiscard]] std::vector<int> GreedyTour(const std::vector<double>& x) const {
        if (x.size() != programme_->Columns() || n_ < 3) return {};
        std::vector<std::size_t> order(x.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
            if (x[p] != x[q]) return x[p] > x[q];
            return costs_.At(programme_->From(p), programme_->To(p)) <
                   costs_.At(programme_->From(q), programme_->To(q));
        });
        std::vector<int> degree(Idx(n_), 0);
        std::vector<int> next(Idx(n_) * 2, -1);
        std::vector<int> parent(Idx(n_));
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int v) {
            while (parent[Idx(v)] != v) v = parent[Idx(v)] = parent[Idx(parent[Idx(v)])];
            return v;
        };
        auto join = [&](int a, int b) {
            next[Idx(a) * 2 + Idx(degree[Idx(a)]++)] = b;
            next[Idx(b) * 2 + Idx(degree[Idx(b)]++)] = a;
            parent[Idx(find(a))] = find(b);
        };
        int joined = 0;
        for (const std::size_t j : order) {
            if (x[j] < 1e-6) break;
            const int a = programme_->From(j);
            const int b = programme_->To(j);
            if (degree[Idx(a)] >= 2 || degree[Idx(b)] >= 2 || find(a) == find(b)) continue;
            join(a, b);
            ++joined;
        }
        // The ends of the paths (a lone town is both ends of its own), joined nearest first.
        while (joined < n_ - 1) {
            int from = -1;
            for (int v = 0; v < n_ && from < 0; ++v) {
                if (degree[Idx(v)] < 2) from = v;
            }
            int best = -1;
            for (int v = 0; v < n_; ++v) {
                if (degree[Idx(v)] >= 2 || find(v) == find(from) || !costs_.Road(from, v)) continue;
                if (best < 0 || costs_.At(from, v) < costs_.At(from, best)) best = v;
            }
            if (best < 0) {
                for (int v = 0; v < n_ && best < 0; ++v) {
                    if (degree[Idx(v)] < 2 && find(v) != find(from)) best = v;
                }
            }
            join(from, best);
            ++joined;
        }
        // One path through every town is left: its two ends close it.
        std::vector<int> ends;
        for (int v = 0; v < n_; ++v) {
            if (degree[Idx(v)] < 2) ends.push_back(v);
        }
        if (ends.size() != 2) return {};
        next[Idx(ends[0]) * 2 + Idx(degree[Idx(ends[0])]++)] = ends[1];
        next[Idx(ends[1]) * 2 + Idx(degree[Idx(ends[1])]++)] = ends[0];
        return RoundTripOfPairs(next, next[0], n_);
    }

    // The round trip the programme's solution is, from town 0 towards the first fixed road's
    // far end (or its lower neighbour); empty when it is none.
    [[nodiscard]] std::vector<int> LpTour() const {
        std::vector<int> degree(Idx(n_), 0);
        std::vector<int> next(Idx(n_) * 2, -1);
        for (std::size_t j = 0; j < programme_->Columns(); ++j) {
            const double x = programme_->X()[j];
            if (x > kWhole && x < 1.0 - kWhole) return {};
            if (x < 0.5) continue;
            const int a = programme_->From(j);
            const int b = programme_->To(j);
            if (degree[Idx(a)] >= 2 || degree[Idx(b)] >= 2) return {};
            next[Idx(a) * 2 + Idx(degree[Idx(a)]++)] = b;
            next[Idx(b) * 2 + Idx(degree[Idx(b)]++)] = a;
        }
        for (int v = 0; v < n_; ++v) {
            if (degree[Idx(v)] != 2) return {};
        }
        int first = std::min(next[0], next[1]);
        for (const auto& [a, b] : fixed_) {
            if (a == 0 && (b == next[0] || b == next[1])) {
                first = b;
                break;
            }
        }
        return RoundTripOfPairs(next, first, n_);
    }

    // The free road to branch on: the fractional one nearest to a half, the dearer of equals;
    // with none fractional, a free road taken at 1 (the solution is no round trip within the
    // limit, or not a round trip at all as far as the simplex's accuracy shows); -1 when every
    // road is fixed.
    [[nodiscard]] int BranchRoad() const {
        const std::vector<double>& x = programme_->X();
        int best = -1;
        double bestScore = -1.0;
        for (std::size_t j = 0; j < programme_->Columns(); ++j) {
            if (!programme_->Free(j)) continue;
            const double score = 0.5 - std::fabs(x[j] - 0.5);
            if (score > bestScore + 1e-9 ||
                (std::fabs(score - bestScore) <= 1e-9 && best >= 0 &&
                 costs_.At(programme_->From(j), programme_->To(j)) >
                     costs_.At(programme_->From(Idx(best)), programme_->To(Idx(best))))) {
                best = static_cast<int>(j);
                bestScore = score;
            }
        }
        return best;
    }

    // The free fractional roads nearest to a half, as many as a node of that depth tries, in
    // the order BranchRoad would take them; none where the search branches without trials.
    [[nodiscard]] std::vector<int> Candidates() const {
        if (!SearchPolicy::BranchesByTrials(context_.TwinTowns() > 0, firstOnly_)) return {};
        const std::vector<double>& x = programme_->X();
        std::vector<int> roads;
        for (std::size_t j = 0; j < programme_->Columns(); ++j) {
            if (programme_->Free(j) && x[j] > kWhole && x[j] < 1.0 - kWhole)
                roads.push_back(static_cast<int>(j));
        }
        auto cost = [&](int j) {
            return costs_.At(programme_->From(Idx(j)), programme_->To(Idx(j)));
        };
        auto nearer = [&](int p, int q) {
            const double sp = std::fabs(x[Idx(p)] - 0.5);
            const double sq = std::fabs(x[Idx(q)] - 0.5);
            if (std::fabs(sp - sq) > 1e-9) return sp < sq;
            if (cost(p) != cost(q)) return cost(p) > cost(q);
            return p < q;
        };
        const std::size_t take =
            std::min(roads.size(), depth_ <= kShallow ? kShallowCandidates : kDeepCandidates);
        std::partial_sort(roads.begin(), roads.begin() + static_cast<std::ptrdiff_t>(take),
                          roads.end(), nearer);
        roads.resize(take);
        return roads;
    }

    enum class Pick {
        kBranch,   // branch on the road chosen
        kSolve,    // roads were fixed: the node is to be solved again
        kEmpty,    // no round trip within the limit is left here
        kStopped,  // a stop came
    };

    // Strong branching: both children of every candidate are tried with a few iterations of the
    // dual simplex, and the road whose children's bounds rise most (by the product of the
    // rises) is chosen. A child whose trial bound is above the limit holds no round trip
    // within it (the bound is safe, whatever iteration the simplex stopped at), so the road is
    // fixed to the other value here instead. On small tables a road tried before is scored
    // from its record instead (SearchPolicy::ScoresByRecord).
    Pick ChooseRoad(int& road) {
        road = -1;
        const std::vector<int> candidates = Candidates();
        if (candidates.empty()) {
            road = BranchRoad();
            return Pick::kBranch;
        }
        bool fixed = false;
        long double bestScore = -1;
        Pick pick = Pick::kBranch;
        const auto consider = [&](int j, long double score) {
            if (score > bestScore) {
                bestScore = score;
                road = j;
            }
        };
        programme_->BeginTrials();
        for (const int j : candidates) {
            const double x = programme_->X()[Idx(j)];
            if (scoresByRecord_ && Idx(j) < records_.size() && records_[Idx(j)].tried) {
                const TrialRecord& record = records_[Idx(j)];
                consider(j, std::max(record.outRise * x, kLeastRise) *
                                std::max(record.inRise * (1.0 - x), kLeastRise));
                continue;
            }
            const LinearProgrammeBound::Trial out =
                programme_->TryBounds(j, 0.0, 0.0, kTrialIterations, limit_);
            const LinearProgrammeBound::Trial in =
                out.stopped ? out : programme_->TryBounds(j, 1.0, 1.0, kTrialIterations, limit_);
            if (in.stopped) {
                pick = Pick::kStopped;
                break;
            }
            const bool outEmpty = out.bound > limit_;
            const bool inEmpty = in.bound > limit_;
            if (outEmpty && inEmpty) {
                pick = Pick::kEmpty;
                break;
            }
            if (outEmpty || inEmpty) {
                const double other = outEmpty ? 1.0 : 0.0;
                programme_->SetBounds(j, other, other);
                fixed = true;
                continue;
            }
            if (scoresByRecord_ && !out.infeasible && !in.infeasible) {
                if (records_.size() <= Idx(j)) records_.resize(Idx(j) + 1);
                records_[Idx(j)] = {true, std::max(out.rise, 0.0L) / std::max(x, kWhole),
                                    std::max(in.rise, 0.0L) / std::max(1.0 - x, kWhole)};
            }
            consider(j, Rise(out) * Rise(in));
        }
        programme_->EndTrials();
        if (pick != Pick::kBranch) return pick;
        return fixed ? Pick::kSolve : Pick::kBranch;
    }

    // How far a trial raised the bound, for the score; a trial that found the core empty
    // counts as a great rise.
    static long double Rise(const LinearProgrammeBound::Trial& trial) {
        if (trial.infeasible) return 1e30L;
        return std::max(trial.rise, kLeastRise);
    }

    // What the trials of a road raised the bound by, per unit of the road's value, going to 0
    // and to 1 (in the programme's units).
    struct TrialRecord {
        bool tried = false;
        long double outRise = 0;
        long double inRise = 0;
    };

    // Whether a round trip found is left out in turn (LeaveOutAnother, LeaveOutBetter) rather
    // than taken as a find below which the search goes on: only by a search for the best (not
    // firstOnly) that still seeks others of the total left out; not on the twin towns of one-way
    // tables, whose round trips of the least total are mostly many and whose walk decides the
    // towns of a position together: there the search that went on only made the walk's
    // programme a worse start (ftv170 2.2 to 5.4 processor s, ftv64 0.19 to 0.31); and not on
    // tables where the first local search came upon many round trips of its total
    // (SearchPolicy::LeavesOutOthers) (speed choice).
    [[nodiscard]] bool LeavesOutInTurn() const {
        return !firstOnly_ && othersSought_ && context_.TwinTowns() == 0 &&
               SearchPolicy::LeavesOutOthers(context_.FirstTies());
    }

    // True when the round trip found was left out in turn; the node then solves again.
    bool LeftOutInTurn(const std::vector<int>& tour, std::int64_t total) {
        return LeavesOutInTurn() && (LeaveOutAnother(tour, total) || LeaveOutBetter(tour, total));
    }

    // A round trip of the total of those left out: left out in turn and listed, and the search
    // goes on within that total, so that when it ends still seeking, it has found them all and
    // no walk down in order is needed. False, and the round trip is a find like any other below
    // which the search goes on, once more than SearchPolicy::kMostOptimaSought would be known
    // (then the walk decides; the rows that left them out only slow what is left of the
    // search).
    bool LeaveOutAnother(const std::vector<int>& tour, std::int64_t total) {
        if (total != leftOutTotal_ || programme_->LeftOut(tour)) return false;
        // The one left out before the search, the others, and this one.
        if (others_.size() + 2 > SearchPolicy::kMostOptimaSought) {
            // Below that total from now on, where the rows that left them out only hinder.
            othersSought_ = false;
            programme_->ReadmitLeftOut();
            return false;
        }
        programme_->LeaveOut(tour);
        others_.push_back(tour);
        return true;
    }

    // A round trip below the total of those left out: it takes their place, left out in
    // turn, and the search goes on within its total, as it did within theirs; so a proof that
    // started from a round trip above the least total ends, like one that started from a least
    // one, with every round trip of the least total where it has a few, and no walk down in
    // order. Where the local search found the least total at once, the proof started from it;
    // att532 (a few) and gr666 (one) began above it, and their walks took 53 of 79 processor s
    // and 37 of 49; now 34 s and 11 s in all, without a walk (speed choice).
    bool LeaveOutBetter(const std::vector<int>& tour, std::int64_t total) {
        if (leftOutTotal_ >= kInf || total >= leftOutTotal_) return false;
        programme_->ReadmitLeftOut();
        programme_->LeaveOut(tour);
        leftOutTotal_ = total;
        others_.clear();
        // As many nodes for others of the new total as for the first.
        searchNodes_ = 0;
        Record(tour, total, true);
        limit_ = total;
        return true;
    }

    // The best round trip so far, and whether it was left out in turn (see FoundLeftOut).
    void Record(const std::vector<int>& tour, std::int64_t total, bool leftOut) {
        foundLeftOut_ = leftOut;
        result_.found = true;
        result_.total = total;
        result_.tour = tour;
        context_.Improved(total, tour);
    }

    // Now and then, while the least total is sought with no road fixed from outside, a round
    // trip built from the node's solution and improved by the local search: the proof is only
    // as fast as the best round trip known, and the solutions deep in the tree are close to
    // good ones.
    void TryTourOfSolution() {
        if (firstOnly_ || !fixed_.empty() || ++nodesSinceTour_ < kTourEveryNodes) return;
        nodesSinceTour_ = 0;
        std::vector<int> start = GreedyTour(programme_->X());
        if (start.empty()) return;
        const TourResult tour = ImproveTour(costs_, context_, kTourKicks, std::move(start));
        if (!tour.found || tour.total > limit_ || tour.total >= kInf ||
            programme_->LeftOut(tour.tour))
            return;
        const std::vector<int> found = FromTownZero(tour.tour);
        if (LeftOutInTurn(found, tour.total)) return;
        Record(found, tour.total, false);
        limit_ = tour.total - 1;
    }

    void Node() {
        if (!context_.EnterNode()) {
            stopped_ = true;
            done_ = true;
            return;
        }
        if (++searchNodes_ > othersNodes_ && othersNodes_ > 0 && othersSought_ &&
            limit_ >= leftOutTotal_) {
            // Enough nodes spent on another round trip of the total left out.
            othersSought_ = false;
            if (firstOnly_) {
                done_ = true;
                return;
            }
            limit_ = leftOutTotal_ - 1;
        }
        const std::size_t mark = programme_->Mark();
        int j = -1;
        for (;;) {
            const bool near =
                SearchPolicy::EveryFamilyAt(towns_, context_.TwinTowns() > 0, depth_, firstOnly_);
            const LinearProgrammeBound::Outcome outcome = programme_->Process(
                limit_, nodeRounds_, near ? RoundsAt::kNearRoot : RoundsAt::kNode);
            if (outcome == LinearProgrammeBound::Outcome::kStopped) {
                done_ = true;
                programme_->Undo(mark);
                return;
            }
            if (outcome == LinearProgrammeBound::Outcome::kEmpty) {
                programme_->Undo(mark);
                return;
            }
            if (const std::vector<int> tour = LpTour(); !tour.empty()) {
                const std::int64_t total = TourCost(costs_, tour);
                // Left out now, the node solves again for the next one.
                if (total <= limit_ && LeftOutInTurn(tour, total)) continue;
                if (total <= limit_) {
                    Record(tour, total, false);
                    if (firstOnly_) {
                        done_ = true;
                        programme_->Undo(mark);
                        return;
                    }
                    limit_ = total - 1;
                }
                if (programme_->BoundAtHand() > limit_) {
                    programme_->Undo(mark);
                    return;
                }
            }
            TryTourOfSolution();
            if (programme_->BoundAtHand() > limit_) {
                programme_->Undo(mark);
                return;
            }
            programme_->FixByReducedCost(limit_);
            const Pick pick = ChooseRoad(j);
            if (pick == Pick::kStopped) {
                done_ = true;
                programme_->Undo(mark);
                return;
            }
            if (pick == Pick::kEmpty) {
                programme_->Undo(mark);
                return;
            }
            if (pick == Pick::kBranch) break;
        }
        if (j < 0) {
            // Every road of the core is fixed: more roads, or nothing left here.
            if (programme_->GrowCore()) {
                Node();
            }
            programme_->Undo(mark);
            return;
        }
        const double x = programme_->X()[Idx(j)];
        OpenChildren open(context_, 2);
        ++depth_;
        for (const double value : {x >= 0.5 ? 1.0 : 0.0, x >= 0.5 ? 0.0 : 1.0}) {
            open.Next();
            const std::size_t child = programme_->Mark();
            programme_->SetBounds(j, value, value);
            Node();
            programme_->Undo(child);
            if (done_) break;
        }
        --depth_;
        programme_->Undo(mark);
    }

    const Costs& costs_;
    SearchContext& context_;
    int n_;
    // Bounds are solved for when asked for after a change, so the const questions of the
    // interface reach a programme that may still change.
    std::unique_ptr<LinearProgrammeBound> programme_;
    std::vector<std::pair<int, int>> fixed_;  // the roads fixed from outside, in order
    std::vector<double> rootX_;               // the root's solution
    int towns_;                               // as given, before the twin towns of a one-way table
    // Whether strong branching scores the roads tried before from their records, and those
    // records by column (columns never leave the programme).
    bool scoresByRecord_;
    std::vector<TrialRecord> records_;
    int nodeRounds_;  // rounds of cuts at every node of a search

    TourResult result_;
    int nodesSinceTour_ = 0;
    int depth_ = 0;  // of the node at hand below the search's first
    std::int64_t limit_ = 0;
    bool firstOnly_ = false;
    // The least total of the round trips left out, the nodes a search may spend on others of
    // that total (0: no end), and whether the search at hand still looks for them.
    std::int64_t leftOutTotal_ = kInf;
    std::uint64_t othersNodes_ = 0;
    std::uint64_t searchNodes_ = 0;
    bool othersSought_ = true;
    bool foundLeftOut_ = false;  // see FoundLeftOut
    // The round trips of the total left out that the search found and left out in turn.
    std::vector<std::vector<int>> others_;
    bool done_ = false;
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<BranchAndBound> MakeBranchAndCutSearch(const Costs& costs, SearchContext& context) {
    return std::make_unique<BranchAndCut>(costs, context);
}

}  // namespace salesman::detail
