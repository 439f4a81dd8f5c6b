#include "SearchPolicy.h"

#include <algorithm>

#include "HeldKarp.h"

namespace salesman::detail {

bool SearchPolicy::UsesSubsets(int n, bool symmetric, SearchMethod method) {
    if (n > kHeldKarpMaxTowns) return false;
    if (method == SearchMethod::kHeldKarp) return true;
    if (method != SearchMethod::kAuto) return false;
    return n <= (symmetric ? kSubsetsSymmetric : kSubsetsAsymmetric);
}

int SearchPolicy::Kicks(int n, bool symmetric) {
    if (n <= kManyTowns) return std::min(kMostKicks, kKicksPerTown * n);
    return symmetric ? kSymmetricKicksPerTownOfManyTowns * n : kKicksOfManyTowns;
}

bool SearchPolicy::FarChainsPay(int n, bool symmetric, std::int64_t bound, std::int64_t best) {
    if (!symmetric || n <= kManyTowns) return false;
    // In the search's totals, each road less the shortest: a gap a little wider than in the
    // table's own.
    return static_cast<double>(best) - static_cast<double>(bound) >
           kFarChainsGap * static_cast<double>(best);
}

Bounding SearchPolicy::FirstBounding(int n, bool symmetric, SearchMethod method) {
    if (method == SearchMethod::kTwinTowns) return Bounding::kTwinTowns;
    if (method == SearchMethod::kBranchAndCut) {
        return symmetric ? Bounding::kLinearProgramme : Bounding::kTwinProgramme;
    }
    if (!symmetric) return Bounding::kAssignment;
    if (method == SearchMethod::kAuto && n >= kLinearProgrammeTowns) {
        return Bounding::kLinearProgramme;
    }
    return Bounding::kOneTree;
}

bool SearchPolicy::TwinsMayPay(int n, bool symmetric, SearchMethod method, bool found,
                               std::int64_t bestTotal, std::int64_t assignmentBound) {
    return method == SearchMethod::kAuto && !symmetric && n <= kTwinsMostTowns && found &&
           (bestTotal - assignmentBound) * 100 > kTwinsGapPercent * bestTotal;
}

TwinShare SearchPolicy::Share(int n, std::int64_t assignmentGap, std::int64_t twinGap, bool first) {
    if (first) {
        const bool alone = assignmentGap >= kTwinsAloneGapRatio * twinGap ||
                           (n >= kTwinsAloneTowns &&
                            2 * assignmentGap >= kTwinsAloneGapHalvesOfManyTowns * twinGap);
        return alone ? TwinShare::kAlone : TwinShare::kNone;
    }
    if (assignmentGap >= kTwinsToTheEndGapRatio * twinGap) return TwinShare::kToTheEnd;
    if (assignmentGap >= kTwinsTurnGapRatio * twinGap) return TwinShare::kTurn;
    return TwinShare::kNone;
}

}  // namespace salesman::detail
