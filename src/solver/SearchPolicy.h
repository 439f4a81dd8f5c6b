#pragma once

#include <cstddef>
#include <cstdint>

#include "FastSearch.h"
#include "TourHeuristic.h"

namespace salesman::detail {

// The bound a branch and bound works with.
enum class Bounding {
    kOneTree,          // 1-tree with town penalties and combs: symmetric tables only
    kAssignment,       // assignment with subtour branching: any table
    kTwinTowns,        // 1-tree on the symmetric table with a twin for every town: any table
    kLinearProgramme,  // linear programme with subtour cuts: symmetric tables only
    kTwinProgramme,    // the same linear programme on the table with twin towns: any table
};

// How the twin towns share the time with the assignment search on an asymmetric table.
enum class TwinShare {
    kAlone,     // the twins alone run, to the end
    kToTheEnd,  // after the assignment search's turn, the twins run to the end
    kTurn,      // after the assignment search's turn, the twins get a turn of their own
    kNone,      // the assignment search runs to the end
};

// The rules that choose how the exact search proceeds, in one place. A rule that a line calls a
// speed choice only changes how fast the answer comes, never the answer; the others decide
// what may run at all.
struct SearchPolicy {
    // Subsets up to this many towns: the 1-tree search is faster from 14 towns on symmetric
    // tables (speed choice).
    static constexpr int kSubsetsSymmetric = 13;
    // Subsets up to this many towns: the assignment search is faster from 18 towns on
    // asymmetric tables (speed choice).
    static constexpr int kSubsetsAsymmetric = 17;

    // Kicks of the first local search: ten per town up to kManyTowns (speed choice) ...
    static constexpr int kKicksPerTown = 10;
    // ... but no more than this many, which reach the optimum on most tables of a few hundred
    // towns (speed choice) ...
    static constexpr int kMostKicks = 1000;
    // ... and this many above kManyTowns on one-way tables, where each local search costs much
    // (speed choice) ...
    static constexpr int kKicksOfManyTowns = 50;
    static constexpr int kManyTowns = 200;
    // ... but this many per town on symmetric tables, whose chains of moves are quick: the
    // first round trip of 1000 towns comes within 0.1 % of the optimum in about a second, where
    // 50 kicks leave about 1 %, and the proof is only as fast as the best round trip known
    // (speed choice).
    static constexpr int kSymmetricKicksPerTownOfManyTowns = 3;

    // Symmetric tables from this many towns are bounded by the linear programme: below it both
    // bounds answer in hundredths of a second; from it on the linear programme was faster on
    // most tables measured (TSPLIB 48 to 150 towns by up to 4 times, random tables of 150 to
    // 300 towns by 3 to 10), and only it proves TSPLIB tables of a few hundred towns in
    // minutes (speed choice).
    static constexpr int kLinearProgrammeTowns = 40;
    // The linear programme of a symmetric table above this many towns prices its rows by full
    // dual steepest edge: its solves then take a quarter fewer iterations (kroA200 and rat783,
    // search and walk in order: 34,600 against 46,000) and the tsp-large tables, 152 to 783
    // towns, about a quarter less time (si175 4.1 to 2.2 processor s, d493 59 to 24, rat783
    // 14 to 11; pr439 41 to 48). Up to 150 towns, and on the twin towns of one-way tables, CLP's
    // own pricing, which starts partial, was faster: pr76 0.80 against 1.12 s, ch150 0.24
    // against 0.30, ftv170 2.4 against 3.0 (speed choice).
    static constexpr int kFullSteepestEdgeTowns = 150;
    [[nodiscard]] static bool FullSteepestEdge(int towns, bool twins) {
        return !twins && towns > kFullSteepestEdgeTowns;
    }

    // Strong branching on tables of up to this many towns (as given, before the twin towns
    // of a one-way table) tries each road once: a road tried at one node is scored at the
    // next ones from what its trials raised the bound by per unit of its value, without
    // trials. Their trees are small: fewer trials, a few more nodes at times; instructions of the
    // whole solve: pr76 6.62 to 5.70 G (nodes 22 to 34), gr96 1.60 to 1.46, ftv55 0.87 to 0.68,
    // ry48p 1.14 to 0.94, ftv70 1.12 to 0.99, ftv64 1.34 to 1.21, pr136 4.24 to 4.12. Above it the
    // scores of one trial mislead: processor s, d493 23.5 to 52, pcb442 3.0 to 4.1, gr431 6.4
    // to 8.8, ftv170 17.3 to 20.2 G instructions (speed choice).
    static constexpr int kScoredByRecordTowns = 150;
    [[nodiscard]] static bool ScoresByRecord(int towns) { return towns <= kScoredByRecordTowns; }

    // Nodes of the branch and cut down to this depth below the search's first get every family
    // of cuts the root gets (the exact blossoms, the combs of whole paths and of tight groups,
    // the combs grown around handles), on symmetric tables of kEveryFamilyTowns towns or more, in
    // the searches that prove the least total. Their trees then branch far less: processor s,
    // depth 6 against the root alone, pa561 over 250 to 155 (its least total proven at 169 s
    // before, at 47 s now; the walk in order the rest), d657 over 250 to 73, u724 over 250 to
    // 209, dsj1000ceil over 300 to 287, pr439 54 to 21, att532 36 to 20, ali535 9.9 to 6.2,
    // gr431 6.9 to 5.3, pr152 0.74 to 0.52; but si175 2.3 to 2.9, rat783 9.6 to 13.2 (the
    // walk's solves slower with the rows added), gr229 1.17 to 1.29. Depth 3 left more of those
    // losses (gr666 11 to 17, d493 23 to 26) and depth 1 more still (d493 43). Up to 150 towns
    // and on the twin towns of one-way tables no gain (ftv170 2.5 to 2.8 at depth 3), and in
    // the walk's searches a loss (pa561's walk over 178 s against 150 at depth 3) (speed
    // choice).
    static constexpr int kEveryFamilyDepth = 6;
    static constexpr int kEveryFamilyTowns = 151;
    [[nodiscard]] static bool EveryFamilyAt(int towns, bool twins, int depth, bool firstOnly) {
        return !twins && towns >= kEveryFamilyTowns && depth <= kEveryFamilyDepth && !firstOnly;
    }

    // Rounds of cuts at a node of the branch and cut's searches, and for the bound the walk down
    // in order raises at a position: more on symmetric tables of up to kManyRoundsTowns towns,
    // whose solves cost little next to a node's trials, and whose bounds then close more of the
    // tree: processor s, 20 rounds against 8, pr76 0.75 to 0.67 (34 to 38 nodes), pr136 0.60 to
    // 0.58; the 30 symmetric TSPLIB tables of 48 to 150 towns 0.84 to 0.83 (geometric mean of the
    // ratio to the reference). On their variants with one town dropped (TsplibBench --variants)
    // the trees' luck outweighs it: the 8 of each of pr76, pr136, gr96 and kroE100 14.40 to 14.43
    // in all (992 to 940 nodes), the 3 of each of the 30 tables 18.21 to 18.64 (1352 to 1282).
    // Above it the rows they add slow the solves more than they spare (16 rounds: att532 20 to
    // 39, gr431 5.2 to 9.4, pr439 22 to 27; pcb442 4.6 to 3.6), and on the twin towns of one-way
    // tables p43 0.26 to 0.28, the others the same (speed choice).
    static constexpr int kNodeRounds = 8;
    static constexpr int kManyNodeRounds = 20;
    static constexpr int kManyRoundsTowns = 150;
    [[nodiscard]] static int NodeRounds(int towns, bool twins) {
        return !twins && towns <= kManyRoundsTowns ? kManyNodeRounds : kNodeRounds;
    }

    // The root's rounds of cuts end once the bound rose by less than this share of itself over
    // the last kTailRounds. Up to about 200 towns the rounds run out of cuts first. Above
    // kLongRootTowns a node costs seconds, and a bound still rising by a thousandth of a percent
    // over those rounds is worth them: processor s with 1e-5 and 1e-4, dsj1000ceil 89 and 150 (62
    // nodes and 348, the root's gap 0.04 % and 0.11 %), a random 1000-town table in the plane 41
    // and 171 (74 nodes and 318). Below it the longer root costs more than it spares and the trees
    // come out larger: pa561 204 and 92 (853 nodes and 482), d657 72 and 39, gr666 17 and 8; rat783
    // the same (speed choice).
    static constexpr std::size_t kTailRounds = 8;
    static constexpr int kLongRootTowns = 800;
    [[nodiscard]] static long double RootTailShare(int towns) {
        return towns > kLongRootTowns ? 1e-5L : 1e-4L;
    }

    // Whether a search chooses its roads by strong branching. A search for any round trip within
    // the limit (the walk down in order's, which mostly proves that none is left at the least
    // total with a prefix fixed) on the twin towns of a one-way table branches without trials:
    // more nodes, but cheaper ones (processor s without and with: ftv170 2.51 and 2.67, ftv64
    // 0.19 and 0.20, p43 0.26 and 0.28). On symmetric tables the trials pay there as well, now
    // that the proof leaves out what it finds in turn and the walk's searches are mostly those
    // that prove no round trip is left: with and without, d493 13.1 and 22.1 (its walk 5.1 and
    // 14.2), si175 2.60 and 2.88, pr136 0.63 and 0.67; rat783, pcb442, ali535, brg180 and the
    // others about the same (speed choice).
    [[nodiscard]] static bool BranchesByTrials(bool twins, bool firstOnly) {
        return !(twins && firstOnly);
    }

    // The twin towns may pay only on asymmetric tables whose assignment bound is more than
    // this many percent of the best total below it; random tables, where it is close, never
    // try them (speed choice).
    static constexpr std::int64_t kTwinsGapPercent = 1;
    // Nor on tables above this many towns, where one twin bound costs seconds (speed choice).
    static constexpr int kTwinsMostTowns = 300;
    // The tree of a branch and bound grows about exponentially with the gap between bound and
    // best total: the twins run alone where their gap is this part of the assignment's or
    // less; on the one-way TSPLIB tables the twins' linear programme was faster alone from a
    // ratio of 10 (kro124p, ry48p, ft70), the assignment search up to 7 (the ftv tables),
    // and the assignment search's turn costs a second that the twins do not need (speed
    // choice) ...
    static constexpr std::int64_t kTwinsAloneGapRatio = 9;
    // ... and on tables from kTwinsAloneTowns towns where it is two thirds of the assignment's
    // or less: the assignment tree grows with the towns as well as with the gap, and ftv170
    // (171 towns, the twins' gap about half the assignment's against the first local search's
    // round trip, a quarter against the optimum) took the assignment search about 615,000 nodes
    // and 16 cpu s, the twins' linear programme alone 159 nodes and 5 (228 and 8.6 without
    // the combs of the one-way table); below 100 towns the assignment search stays faster at
    // ratios up to 7 (ftv55, ftv64, ftv70: 0.1-0.2 cpu s against 0.15-0.4) (speed choice) ...
    static constexpr int kTwinsAloneTowns = 100;
    // The assignment's gap in halves of the twins' there: 3 is one and a half times.
    static constexpr std::int64_t kTwinsAloneGapHalvesOfManyTowns = 3;

    // ... to the end where it is this part or less once the assignment search's turn has
    // brought the best total down (speed choice) ...
    static constexpr std::int64_t kTwinsToTheEndGapRatio = 5;
    // ... and get a turn of their own where it is this part or less; at a ratio near 3 their
    // turn ended unproven on ftv170 (before the rule of many towns above) and only delayed the
    // assignment search (speed choice).
    static constexpr std::int64_t kTwinsTurnGapRatio = 4;
    // The assignment search's first turn: it copes with wide gaps on tables with long runs of
    // equal lengths (speed choice).
    static constexpr double kAssignmentTurnSeconds = 1.0;
    // The twins' own turn (speed choice).
    static constexpr double kTwinTurnSeconds = 8.0;

    // Nodes that the proof, with the best round trip known left out, may spend on looking for
    // another of its total (0: no end); after them it looks below that total only, and the walk
    // down in order decides. Looking to the end mostly costs no node more (every TSPLIB table
    // of 48 to 783 towns, symmetric and one-way, the same to the node as with one node a town),
    // and where the tree is deep, the walk it spares was much of the time: processor s, 8
    // variants of pr76 with one town dropped (TsplibBench --variants 8 pr76) 12.6 to 9.2 in all
    // (1296 to 630 nodes), pr76-d58 12.4 to 7.8 (speed choice).
    static constexpr std::uint64_t kProofOthersNodes = 0;
    // Nodes per town that each search for another of the least total may spend once it is
    // proven (EveryOptimumInOrder); after them the walk down in order decides (speed choice).
    static constexpr std::uint64_t kOthersNodesPerTown = 1;
    // Round trips of the least total that may be known, each found by a search for others (or
    // by the proof, which leaves each one out in turn and goes on) and then left out as well,
    // before the walk down in order decides: a table with a few of them
    // is answered by a search or two more (att532, two: 73 to 79 processor s against over 240
    // for the walk, whose searches with a prefix fixed cost 20 to 35 s each); one with many,
    // which only the walk tells apart, loses that many searches (speed choice).
    static constexpr std::size_t kMostOptimaSought = 10;
    // Whether the proof leaves out each other round trip of the best total it finds and goes
    // on, given how many of its total the first local search came upon: where the kicks kept
    // landing on new ones, the table has more than may be known (they came upon 8 to 68 on
    // d198, rat783, pcb442, a280 and si175, each with more than kMostOptimaSought, and 2 or 3
    // on gr431, u574 and rd400, with two, four and eight), and going on only cost nodes before
    // the walk decided as before (a280 0.35 to 0.53 processor s, pcb442 3.3 to 4.5, rat783 9.7
    // to 12.4) (speed choice).
    [[nodiscard]] static bool LeavesOutOthers(int firstTies) {
        return static_cast<std::size_t>(firstTies) <= kMostOptimaSought / 2;
    }
    // Whether, once the least total is proven, the searches for the others of that total one by
    // one, each with those known left out (EveryOptimumInOrder), may answer before the walk down
    // in order: not on those same tables rich in ties, where they mostly found more than may be
    // known, and the walk decided all the same: processor s, pa561 149 to 113 (its walk, those
    // searches included, 102 to 65), ali535 6.4 to 5.0 (4.1 to 2.7); every other TSPLIB table
    // measured the same, with the same trees (speed choice).
    [[nodiscard]] static bool SeeksOthersOneByOne(int firstTies) {
        return LeavesOutOthers(firstTies);
    }

    // Whether the subsets method answers: never above kHeldKarpMaxTowns, where its table would
    // not fit in memory, whatever was asked for; kAuto below the speed thresholds.
    [[nodiscard]] static bool UsesSubsets(int n, bool symmetric, SearchMethod method);
    // The kicks of the local search for a table of n towns.
    [[nodiscard]] static int Kicks(int n, bool symmetric);
    // The first local search: Kicks, and up to kManyTowns kPatiencePerTown kicks a town in a row
    // that find nothing shorter end it. It mostly reaches its best within a few dozen kicks, and
    // the rest of ten a town was much of the time of the smaller tables: processor s, pr76 0.77
    // to 0.72 (34 nodes either way), kro124p 0.27 to 0.21, kroA100 0.11 to 0.07, bier127 0.15 to
    // 0.10, pr144 0.29 to 0.22, d198 0.77 to 0.70; kroB150 0.42 to 0.49 (2 nodes to 4: another
    // round trip of the least total came first); the geometric mean of the ratio to the
    // reference over the 30 symmetric TSPLIB tables of 48 to 150 towns 1.12 to 0.83, over the 55
    // with a reference time of tsp/, atsp/ and tsp-large/ up to 198 towns 0.52 to 0.43. Two a
    // town left one-way tables weaker starts (ftv64 65 nodes to 2148, ft70 2 to 1154) (speed
    // choice).
    static constexpr int kPatiencePerTown = 3;
    [[nodiscard]] static TourEffort FirstTourEffort(int n, bool symmetric) {
        return TourEffort{Kicks(n, symmetric), n <= kManyTowns ? kPatiencePerTown * n : 0};
    }
    // After the root of a symmetric table above kManyTowns, while its bound lies more than
    // kFarChainsGap (0.1 %) of the best total below it, the far chains (kFarChains) with kicks look
    // on from the best round trip for a shorter one: up to kFarKicksPerTown kicks a town, and
    // kFarPatiencePerTown a town in a row that find nothing shorter end them. The quick chains
    // stay in places the far ones leave, and the proof is only as fast as the best round trip
    // known: on a random 1000-town table in the plane they take the best from 0.22 % above the
    // least total to 0.06 % (the search then finds the least), and the table, unproven after
    // 600 s, is proven in 235; dsj1000ceil 287 to 231 processor s (480 nodes to 348). Only a
    // shorter round trip takes the best one's place, so where the best is already the least
    // nothing else changes, at the price of the kicks (processor s: rd400 7.9 to 8.3, tsp225 1.4
    // to 1.6). Below that gap the proofs are short and the kicks cost more than they spare; at
    // 0.05 %: gr431 5.3 to 6.0, gr666 12.5 to 13.6, ali535 6.5 to 6.9 (speed choice).
    static constexpr double kFarChainsGap = 0.001;
    static constexpr int kFarKicksPerTown = 30;
    static constexpr int kFarPatiencePerTown = 3;
    [[nodiscard]] static bool FarChainsPay(int n, bool symmetric, std::int64_t bound,
                                           std::int64_t best);
    [[nodiscard]] static TourEffort FarChainsEffort(int n) {
        return TourEffort{kFarKicksPerTown * n, kFarPatiencePerTown * n, kFarChains};
    }
    // The first bound: the 1-tree and the linear programme bound symmetric tables only, so
    // asymmetric tables start with the assignment, unless the twin towns were asked for;
    // symmetric ones of n towns get the linear programme from kLinearProgrammeTowns on.
    [[nodiscard]] static Bounding FirstBounding(int n, bool symmetric, SearchMethod method);
    // Whether the twin towns may pay after the assignment bound: only when the method is left
    // to the search (a method asked for runs alone, as the tests of every method need), only
    // on asymmetric tables with a round trip known, and then by the speed rules above.
    [[nodiscard]] static bool TwinsMayPay(int n, bool symmetric, SearchMethod method, bool found,
                                          std::int64_t bestTotal, std::int64_t assignmentBound);
    // The share of the twins on a table of n towns by the gaps of the two bounds to the best
    // total: before the assignment search's turn (first = true) only kAlone or kNone; after it,
    // any but kAlone.
    [[nodiscard]] static TwinShare Share(int n, std::int64_t assignmentGap, std::int64_t twinGap,
                                         bool first);
};

}  // namespace salesman::detail
