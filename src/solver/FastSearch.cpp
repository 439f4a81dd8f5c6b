#include "FastSearch.h"

#include <algorithm>
#include <optional>

#include "AssignmentSearch.h"
#include "BranchAndCut.h"
#include "ExhaustiveSearch.h"
#include "HeldKarp.h"
#include "InOrderWalk.h"
#include "OneTreeSearch.h"
#include "SearchCore.h"
#include "SearchPolicy.h"
#include "TourHeuristic.h"
#include "TwinTownSearch.h"

namespace salesman {
namespace detail {

Costs MakeCosts(const LegMatrix& legs) {
    Costs costs;
    costs.n = legs.Size();
    const auto n = static_cast<std::size_t>(costs.n);
    costs.c.assign(n * n, kInf);
    costs.symmetric = true;
    for (int i = 0; i < costs.n; ++i) {
        for (int j = 0; j < costs.n; ++j) {
            if (i == j) continue;
            const std::int32_t leg = legs.At(i + 1, j + 1);
            if (leg != LegMatrix::kNoRoad) {
                costs.c[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)] = leg;
            }
            if (leg != legs.At(j + 1, i + 1)) costs.symmetric = false;
        }
    }
    return costs;
}

std::int64_t TourCost(const Costs& costs, const std::vector<int>& tour) {
    std::int64_t total = 0;
    for (std::size_t k = 0; k < tour.size(); ++k) {
        const std::int64_t leg = costs.At(tour[k], tour[(k + 1) % tour.size()]);
        if (leg >= kInf) return kInf;  // negative legs must not pull it back below
        total += leg;
    }
    return total;
}

SearchContext::SearchContext(SearchControl& control)
    : control_(control), start_(std::chrono::steady_clock::now()), lastReport_(start_) {
    control_.nodes = 0;
    control_.boundKnown = false;
    control_.lowerBound = 0;
}

bool SearchContext::Stopped() {
    if (stopped_) return true;
    if ((control_.stop != nullptr && control_.stop->load(std::memory_order_relaxed)) ||
        (control_.timeLimitSeconds > 0.0 &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() >=
             control_.timeLimitSeconds)) {
        stopped_ = true;
    } else if (turnLimited_ && std::chrono::steady_clock::now() >= turnEnd_) {
        timeSpent_ = true;
        lastStopped_ = true;
        return true;
    }
    lastStopped_ = stopped_;
    return stopped_;
}

void SearchContext::LimitTime(double seconds) {
    timeSpent_ = false;
    lastStopped_ = stopped_;
    turnLimited_ = seconds > 0.0;
    turnEnd_ = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
}

void SearchContext::Improved(std::int64_t total, const std::vector<int>& tour) {
    std::vector<int> kept;  // the towns of the table
    for (const int t : tour) {
        if (dropFrom_ == 0 || t < dropFrom_) kept.push_back(t);
    }
    const std::int64_t tableTotal = total + offset_;
    if (hasBest_ && (tableTotal > bestTotal_ || (tableTotal == bestTotal_ && kept >= bestTour_)))
        return;
    hasBest_ = true;
    bestTotal_ = tableTotal;
    bestTour_ = kept;
    Report();
}

void SearchContext::Bound(std::int64_t lowerBound) {
    if (control_.boundKnown && control_.lowerBound >= lowerBound + offset_) return;
    control_.boundKnown = true;
    control_.lowerBound = lowerBound + offset_;
    Report();
}

void SearchContext::Stage(SearchStage stage) {
    if (stage <= stage_) return;
    stage_ = stage;
    Report();
}

void SearchContext::Tick() {
    if ((++ticks_ & 0xff) != 0) return;
    Due();
}

void SearchContext::Due() {
    if (!control_.onProgress) return;
    if (std::chrono::steady_clock::now() - lastReport_ >= std::chrono::milliseconds(500)) Report();
}

void SearchContext::Report() {
    if (!control_.onProgress) return;
    lastReport_ = std::chrono::steady_clock::now();
    SearchProgress progress;
    progress.stage = stage_;
    progress.found = hasBest_;
    progress.bestTotal = bestTotal_;
    for (const int t : bestTour_) progress.bestTowns.push_back(t + 1);
    progress.boundKnown = control_.boundKnown;
    progress.lowerBound = control_.lowerBound;
    progress.nodes = control_.nodes;
    progress.openNodes = static_cast<std::uint64_t>(std::max<std::int64_t>(open_, 0));
    progress.seconds = std::chrono::duration<double>(lastReport_ - start_).count();
    control_.onProgress(progress);
}

namespace {

// Every town can reach every other one by roads; otherwise there is no round trip at all.
bool StronglyConnected(const Costs& costs) {
    const int n = costs.n;
    for (const bool forward : {true, false}) {
        std::vector<char> seen(static_cast<std::size_t>(n), 0);
        std::vector<int> stack{0};
        seen[0] = 1;
        int count = 1;
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            for (int j = 0; j < n; ++j) {
                if (seen[static_cast<std::size_t>(j)] != 0) continue;
                if (!(forward ? costs.Road(t, j) : costs.Road(j, t))) continue;
                seen[static_cast<std::size_t>(j)] = 1;
                ++count;
                stack.push_back(j);
            }
        }
        if (count != n) return false;
    }
    return true;
}

RoundTrip Answer(bool found, std::int64_t total, const std::vector<int>& tour, bool stopped) {
    RoundTrip trip;
    trip.found = found;
    trip.stopped = stopped;
    if (found) {
        trip.total = total;
        for (const int t : tour) trip.towns.push_back(t + 1);
    }
    return trip;
}

RoundTrip Interrupted(const SearchContext& context) {
    return Answer(context.HasBest(), context.BestTotal(), context.BestTour(), true);
}

// Lengths moved so that the shortest road is 0: every round trip's total moves by n times the
// same amount, so their order stays, and the bounds work on small numbers whatever the table's
// range (the pruning tolerance of the 1-tree bound is relative to the totals).
std::int64_t ShiftToZero(Costs& costs) {
    std::int64_t least = kInf;
    for (const std::int64_t c : costs.c) least = std::min(least, c);
    if (least >= kInf) return 0;
    for (std::int64_t& c : costs.c) {
        if (c < kInf) c -= least;
    }
    return least;
}

// Towns a < b (neither the first) are interchangeable when their rows and columns agree
// outside their two crossings and a -> b is as long as b -> a: swapping them in a round trip
// keeps its total, and the copy with a before b comes first in order. So the first round trip
// of least total visits a before b, never by the road b -> a, which is dropped. Towns at one
// place and tables full of equal lengths lose most of their ties this way. Symmetric tables
// keep their roads, which the 1-tree bound needs in both directions.
void DropBackwardRoadsOfInterchangeableTowns(Costs& costs, SearchContext& context) {
    if (costs.symmetric) return;
    const int n = costs.n;
    auto same = [&](int a, int b) {
        if (costs.At(a, b) != costs.At(b, a)) return false;
        for (int x = 0; x < n; ++x) {
            if (x == a || x == b) continue;
            if (costs.At(a, x) != costs.At(b, x) || costs.At(x, a) != costs.At(x, b)) return false;
        }
        return true;
    };
    std::vector<std::size_t> dropped;  // dropped after the comparisons, which need every road
    for (int a = 1; a < n; ++a) {
        // A table of nearly equal rows compares whole rows: up to n^3 steps in all.
        if (context.Poll(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n))) return;
        for (int b = a + 1; b < n; ++b) {
            if (same(a, b)) {
                dropped.push_back(static_cast<std::size_t>(b) * static_cast<std::size_t>(n) +
                                  static_cast<std::size_t>(a));
            }
        }
    }
    for (const std::size_t road : dropped) costs.c[road] = kInf;
}

std::unique_ptr<BranchAndBound> MakeSearch(Bounding bounding, const Costs& costs,
                                           SearchContext& context) {
    switch (bounding) {
        case Bounding::kOneTree:
            return MakeOneTreeSearch(costs, context, /*combs=*/true);
        case Bounding::kAssignment:
            return MakeAssignmentSearch(costs, context);
        case Bounding::kLinearProgramme:
            return MakeBranchAndCutSearch(costs, context);
        case Bounding::kTwinProgramme:
            return MakeTwinTownSearch(costs, context, /*linearProgramme=*/true);
        case Bounding::kTwinTowns:
            break;
    }
    return MakeTwinTownSearch(costs, context, /*linearProgramme=*/false);
}

// The best round trip so far, in working totals.
TourResult BestSoFar(const SearchContext& context, std::int64_t offset) {
    TourResult best;
    if (context.HasBest()) {
        best.found = true;
        best.total = context.BestTotal() - offset;
        best.tour = context.BestTour();
    }
    return best;
}

// The first round trip in order by one prepared search, starting from the best round trip
// known (found = false when none); nullopt when the search's time ran out first.
std::optional<RoundTrip> SolveWith(const Costs& costs, BranchAndBound& search,
                                   SearchContext& context, TourResult best, std::int64_t offset) {
    context.Bound(search.Bound());
    if (context.Stopped() && !context.TimeSpent()) return Interrupted(context);
    auto take = [&](const TourResult& tour) {
        if (tour.found && (!best.found || tour.total < best.total)) {
            best = tour;
            context.Improved(best.total, best.tour);
        }
    };
    // The round trip the root's solution suggests, through the local search; then, where the
    // bound stays far below the best, the far chains from the best.
    if (std::vector<int> start = search.StartTour(); !start.empty()) {
        take(ImproveTour(costs, context, SearchPolicy::Kicks(costs.n, costs.symmetric),
                         std::move(start)));
        if (best.found &&
            SearchPolicy::FarChainsPay(costs.n, costs.symmetric, search.Bound(), best.total)) {
            take(ImproveTour(costs, context, SearchPolicy::FarChainsEffort(costs.n), best.tour));
        }
    }
    auto interrupted = [&]() -> std::optional<RoundTrip> {
        if (context.TimeSpent()) return std::nullopt;
        return Interrupted(context);
    };
    const TourResult first = best;
    context.Stage(SearchStage::kBranching);
    // One search for the first in order pays when the bound is below the best total; when it
    // equals it, ties abound and the walk down in order is far faster.
    std::optional<TourResult> ordered;
    if (!first.found || search.Bound() < first.total) {
        ordered =
            search.SearchFirstInOrder(first.total, first.found ? first.tour : std::vector<int>{});
    }
    if (ordered) {
        if (ordered->stopped) return interrupted();
        if (!ordered->found) return RoundTrip{};
        context.Bound(ordered->total);
        return Answer(true, ordered->total + offset, ordered->tour, false);
    }
    // Whether the round trips of the best total are all known (the best one alone, or with the
    // others that the search found and left out in turn; a better one found takes the place of
    // the one left out, and the others are then of its total), and whether the walk is left to
    // decide: the search found more of that total than it may leave out, found one where it
    // leaves none out (one-way tables), or gave up looking. Leaving each one found out in turn
    // within the one search answers tables with a few without the walk (processor s, the walk's
    // share before in brackets: rd400, eight, 23.1 to 8.7 (14.8); gr431, two, 35.9 to 7.4
    // (25.2); u574, four, 9.8 to 5.6 (5.8)); the searches for more one by one after it, each
    // with those found left out, had cost more than the walk saved (d493 24 to 55, pcb442 3.4 to
    // 6.9). Where there are more than may be left out, the search that went on cost nodes and
    // the walk decided all the same (rat783 9.7 to 12.4, pcb442 3.3 to 4.5, a280 0.35 to 0.53),
    // so tables that look rich in ties to the first local search do not go on (speed choice).
    bool only = false;
    bool walkDecides = false;
    bool wentOn = false;  // the search went on past others of the best total
    if (!first.found || search.Bound() < first.total) {
        // With the best round trip known left out, the search within its total (not below it)
        // finds any other of that total as well, and finding none shows that it is the only
        // one, the first in order: one search where the proof and the search for another took
        // two. Processor s: pr152 2.8 to 1.0, gr229 3.4 to 1.7, lin318 2.5 to 1.7, d493 over
        // 242 to 80 (its walk from the lesser of two round trips is far shorter); where another
        // has the same total the search branches more before finding it: pcb442 3.0 to 5.2,
        // ali535 10.6 to 15.4 (speed choice).
        const bool leftOut =
            first.found && search.LeaveOutTour(first.tour, SearchPolicy::kProofOthersNodes);
        const std::int64_t limit = !first.found ? kInf - 1 : first.total - (leftOut ? 0 : 1);
        const TourResult better = search.Search(limit, false);
        // Others of the best total found on the way were left out in turn, and the search went
        // on within that total: when it looked to its end, they are all there are.
        const std::vector<std::vector<int>> others = search.OthersLeftOut();
        if (leftOut) search.ReadmitTours();
        if (better.stopped) return interrupted();
        if (better.found) best = better;
        // The round trip found below the first one's total may have taken its place, left out
        // in turn; then the others listed and OthersSought speak of the total found.
        const bool inTurn = !better.found || search.FoundLeftOut();
        only = leftOut && inTurn && search.OthersSought();
        // Where it gave up looking for others (it found more than may be known, or spent the
        // nodes it may, SearchPolicy::kProofOthersNodes), searches for others one by one would
        // cost as much, and the walk decides: u724 had ten such searches of about 10 processor s
        // each, each finding another, before the walk decided all the same (205 to 101 processor s
        // in all).
        walkDecides =
            leftOut && ((better.found && better.total == first.total) || !search.OthersSought());
        wentOn = !others.empty();
        if (walkDecides || only) {
            best.tour = InOrder(costs, best.tour);
            if (first.total == best.total)
                best.tour = std::min(best.tour, InOrder(costs, first.tour));
            for (const std::vector<int>& other : others) {
                if (TourCost(costs, other) == best.total)
                    best.tour = std::min(best.tour, InOrder(costs, other));
            }
        }
    }
    if (!best.found) return RoundTrip{};
    context.Bound(best.total);
    context.Stage(SearchStage::kFirstInOrder);
    if (only) return Answer(true, best.total + offset, InOrder(costs, best.tour), false);
    if (!walkDecides && SearchPolicy::SeeksOthersOneByOne(context.FirstTies())) {
        const std::optional<TourResult> every =
            EveryOptimumInOrder(costs, search, best.total, best.tour);
        if (every && every->stopped) return interrupted();
        if (every) return Answer(true, every->total + offset, every->tour, false);
    }
    // Gone on deeper than the proof needed, the search's rounds of cuts dropped as slack many of
    // the cuts the whole problem needs; the rounds at hand bring them back before the walk
    // (d493: its bound at the walk's start 26095 after the proof alone, 25975 after the search
    // went on, 26108 with the rounds; the walk 20 s, over 85 s, 22 s).
    if (wentOn) search.RaisedBound(best.total);
    const TourResult walked = WalkInOrder(costs, search, context, best.total, best.tour);
    if (walked.stopped) return interrupted();
    return Answer(true, walked.total + offset, walked.tour, false);
}

// A search of that kind prepared with the best total so far; null when no round trip exists or
// the search was stopped, which Unprepared tells apart.
std::unique_ptr<BranchAndBound> Prepared(Bounding bounding, const Costs& costs,
                                         SearchContext& context, std::int64_t offset) {
    const TourResult best = BestSoFar(context, offset);
    std::unique_ptr<BranchAndBound> search = MakeSearch(bounding, costs, context);
    if (!search->Prepare(best.found ? best.total : kInf)) return nullptr;
    return search;
}

RoundTrip Unprepared(SearchContext& context) {
    return context.Stopped() ? Interrupted(context) : RoundTrip{};
}

// A prepared search's turn of that many seconds, from the best round trip so far; nullopt when
// the turn ran out.
std::optional<RoundTrip> Turn(const Costs& costs, BranchAndBound& search, SearchContext& context,
                              std::int64_t offset, double seconds) {
    context.LimitTime(seconds);
    std::optional<RoundTrip> trip =
        SolveWith(costs, search, context, BestSoFar(context, offset), offset);
    context.LimitTime(0.0);
    return trip;
}

// A prepared search run to its end, from the best round trip so far: with no time of its own
// it never hands over.
RoundTrip ToTheEnd(const Costs& costs, BranchAndBound& search, SearchContext& context,
                   std::int64_t offset) {
    std::optional<RoundTrip> trip =
        SolveWith(costs, search, context, BestSoFar(context, offset), offset);
    return trip ? std::move(*trip) : Interrupted(context);
}

// The table without the roads that no round trip of total best or less takes, as the bound
// of the search with each road fixed in shows: the assignment search then branches among far
// fewer roads. Every round trip of least total keeps all its roads, so the first in order stays.
// False when the search was stopped on the way.
bool DropRoadsAbove(Costs& costs, const BranchAndBound& search, std::int64_t best,
                    SearchContext& context) {
    const int n = costs.n;
    for (int a = 0; a < n; ++a) {
        if (context.Poll(static_cast<std::uint64_t>(n) * 16)) return false;
        for (int b = 0; b < n; ++b) {
            if (a != b && costs.Road(a, b) && search.BoundWith(a, b) > best) {
                costs.c[Idx(a) * Idx(n) + Idx(b)] = kInf;
            }
        }
    }
    return true;
}

// Asymmetric tables where the assignment bound is weak take turns: the assignment search for a
// short while, then the twin towns, then the assignment search to the end, as SearchPolicy
// shares the time.
RoundTrip BranchAndBoundSearch(Costs costs, SearchContext& context, SearchMethod method) {
    const int n = costs.n;
    DropBackwardRoadsOfInterchangeableTowns(costs, context);
    const std::int64_t offset = ShiftToZero(costs) * n;
    context.SetOffset(offset);
    // A stop during the local search leaves its round trip as it stands: the best so far.
    const TourResult heuristic =
        HeuristicTour(costs, context, SearchPolicy::FirstTourEffort(n, costs.symmetric));
    if (heuristic.found) context.Improved(heuristic.total, heuristic.tour);
    context.SetFirstTies(heuristic.ties);
    if (context.Stopped()) return Interrupted(context);
    context.Stage(SearchStage::kRootBound);
    context.CountNode();  // the root, bounded by Prepare
    const std::unique_ptr<BranchAndBound> first =
        Prepared(SearchPolicy::FirstBounding(n, costs.symmetric, method), costs, context, offset);
    if (!first) return Unprepared(context);
    const std::int64_t assignmentBound = first->Bound();
    if (!SearchPolicy::TwinsMayPay(n, costs.symmetric, method, heuristic.found, heuristic.total,
                                   assignmentBound)) {
        return ToTheEnd(costs, *first, context, offset);
    }
    const std::unique_ptr<BranchAndBound> twins =
        Prepared(Bounding::kTwinProgramme, costs, context, offset);
    if (!twins) {
        if (context.Stopped()) return Interrupted(context);
        return ToTheEnd(costs, *first, context, offset);
    }
    auto share = [&](bool beforeTurn) {
        const std::int64_t best = BestSoFar(context, offset).total;
        return SearchPolicy::Share(n, best - assignmentBound, best - twins->Bound(), beforeTurn);
    };
    if (share(true) == TwinShare::kAlone) return ToTheEnd(costs, *twins, context, offset);
    // The twins' bound is the stronger one: the assignment search runs on the roads it leaves.
    Costs kept = costs;
    std::int64_t keptFor = BestSoFar(context, offset).total;
    if (!DropRoadsAbove(kept, *twins, keptFor, context)) return Interrupted(context);
    std::unique_ptr<BranchAndBound> assignment =
        Prepared(Bounding::kAssignment, kept, context, offset);
    if (!assignment) return Unprepared(context);
    if (auto trip =
            Turn(kept, *assignment, context, offset, SearchPolicy::kAssignmentTurnSeconds)) {
        return *trip;
    }
    switch (share(false)) {
        case TwinShare::kToTheEnd:
            return ToTheEnd(costs, *twins, context, offset);
        case TwinShare::kTurn:
            if (auto trip = Turn(costs, *twins, context, offset, SearchPolicy::kTwinTurnSeconds)) {
                return *trip;
            }
            break;
        case TwinShare::kAlone:
        case TwinShare::kNone:
            break;
    }
    // A better round trip found since leaves fewer roads.
    if (const std::int64_t best = BestSoFar(context, offset).total; best < keptFor) {
        keptFor = best;
        if (!DropRoadsAbove(kept, *twins, keptFor, context)) return Interrupted(context);
    }
    const std::unique_ptr<BranchAndBound> last =
        Prepared(Bounding::kAssignment, kept, context, offset);
    if (!last) return Unprepared(context);
    return ToTheEnd(kept, *last, context, offset);
}

// The search proper, on a table of three or more towns where every town reaches every other.
RoundTrip Solve(const Costs& costs, SearchContext& context, SearchMethod method) {
    const int n = costs.n;
    if (SearchPolicy::UsesSubsets(n, costs.symmetric, method)) {
        // A round trip at hand in microseconds, so that a stop has one to give.
        if (const TourResult start = HeuristicTour(costs, context, 0); start.found) {
            context.Improved(start.total, start.tour);
        }
        if (context.Stopped()) return Interrupted(context);
        context.Stage(SearchStage::kBranching);
        const TourResult result = HeldKarpSearch(costs, context);
        if (result.stopped) return Interrupted(context);
        if (result.found) {
            context.Improved(result.total, result.tour);
            context.Bound(result.total);
        }
        return Answer(result.found, result.total, result.tour, false);
    }
    return BranchAndBoundSearch(costs, context, method);
}

}  // namespace
}  // namespace detail

RoundTrip FindShortestRoundTrip(const LegMatrix& legs, SearchControl& control) {
    using namespace detail;
    SearchContext context(control);
    if (control.method == SearchMethod::kExhaustive) {
        RoundTrip trip = ExhaustiveSearch(legs, control.stop, control.timeLimitSeconds);
        if (trip.found && !trip.stopped) {
            control.boundKnown = true;
            control.lowerBound = trip.total;
        }
        return trip;
    }
    const int n = legs.Size();
    RoundTrip trip;
    if (n <= 0) return trip;
    if (n <= 2) {
        // One town closes on its diagonal; two towns have the single round trip 1, 2.
        const bool found = n == 1 ? legs.HasRoad(1, 1) : legs.HasRoad(1, 2) && legs.HasRoad(2, 1);
        if (!found) return trip;
        trip.found = true;
        trip.total =
            n == 1 ? legs.At(1, 1) : std::int64_t{legs.At(1, 2)} + std::int64_t{legs.At(2, 1)};
        trip.towns = n == 1 ? std::vector<int>{1} : std::vector<int>{1, 2};
        control.boundKnown = true;
        control.lowerBound = trip.total;
        return trip;
    }
    const Costs costs = MakeCosts(legs);
    if (!StronglyConnected(costs)) return trip;
    trip = Solve(costs, context, control.method);
    // The last report shows the figures the search ends with.
    context.Report();
    return trip;
}

RoundTrip FindShortestRoundTrip(const LegMatrix& legs) {
    SearchControl control;
    return FindShortestRoundTrip(legs, control);
}

}  // namespace salesman
