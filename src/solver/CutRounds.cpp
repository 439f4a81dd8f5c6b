#include "CutRounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Blossoms.h"
#include "CombTeeth.h"
#include "Combs.h"
#include "LinearProgrammeBound.h"
#include "OneWayCombs.h"
#include "SearchPolicy.h"
#include "SubtourCuts.h"

namespace salesman::detail {
namespace {

// A cut slack in this many rounds in a row leaves the programme (speed choice).
constexpr int kSlackRounds = 4;
// Cuts kept in the pool per town (memory).
constexpr std::size_t kPoolPerTown = 4;
// Cuts whose sides differ by less are tight, their sets handles and teeth to grow combs from.
constexpr double kTightSlack = 1e-3;

}  // namespace

CutRounds::CutRounds(int n, SearchContext& context)
    : n_(n), context_(context), pool_(kPoolPerTown * Idx(n)) {}

bool CutRounds::Separate(LinearProgrammeBound& programme, RoundsAt at) {
    const bool root = at == RoundsAt::kRoot;
    const bool everyFamily = at != RoundsAt::kNode;
    std::vector<Cut> left = programme.DropSlackCuts(kSlackRounds, 1e-3);
    for (Cut& cut : left) pool_.Keep(std::move(cut));
    const std::vector<double>& x = programme.X();
    std::vector<SupportRoad> support;
    for (std::size_t j = 0; j < programme.Columns(); ++j) {
        if (x[j] > 1e-9) support.push_back({programme.From(j), programme.To(j), x[j]});
    }
    // Cuts of the pool that the solution violates come back first, instead of a search.
    bool pooled = false;
    for (Cut& cut : pool_.TakeViolated(support, kTolerance)) {
        // Back in the programme, or there already.
        if (programme.AddCut(std::move(cut), kTolerance)) pooled = true;
    }
    if (pooled) return true;
    const auto poll = [this](std::uint64_t work) { return context_.Poll(work); };
    const std::vector<std::vector<char>> sets =
        ViolatedSubtours(n_, support, kTolerance, Idx(n_), poll);
    // Rows dropped call for a solve as much as rows added.
    bool added = !left.empty();
    bool subtours = false;
    for (const std::vector<char>& set : sets) {
        if (programme.AddCut(SubtourCut(set), kTolerance)) subtours = added = true;
    }
    // Below the root, combs only once the subtour inequalities hold: they are dearer to find.
    // At the root the subtour inequalities found late are few and raise the bound little, so
    // that waiting for them would end the rounds as tailed off before the combs are sought.
    if ((subtours && !root) || context_.Poll(0)) return added;
    // The matrix stays between rounds: roads never leave the programme, so every entry set
    // once is set again below.
    std::vector<double>& dense = dense_;
    dense.resize(Idx(n_) * Idx(n_), 0.0);
    std::vector<SupportRoad> positive;  // the roads of the matrix above 0
    for (std::size_t j = 0; j < programme.Columns(); ++j) {
        const std::size_t a = Idx(programme.From(j));
        const std::size_t b = Idx(programme.To(j));
        dense[a * Idx(n_) + b] = x[j];
        dense[b * Idx(n_) + a] = x[j];
        if (x[j] > 0.0) positive.push_back({programme.From(j), programme.To(j), x[j]});
    }
    // The exact blossoms, and the combs they give with the paths of whole roads or the tight
    // sets shrunk, at the root and near it only: further down their rows slow the solves more
    // than their bound saves nodes.
    std::vector<Comb> combs;
    if (everyFamily) {
        combs = ViolatedBlossoms(n_, support, kTolerance, Idx(n_), poll);
        for (Comb& comb : ViolatedCombsOfWholePaths(n_, support, kTolerance, Idx(n_), poll)) {
            combs.push_back(std::move(comb));
        }
        for (Comb& comb : ViolatedCombsOfGroups(n_, support, TightGroups(programme), kTolerance,
                                                Idx(n_), poll)) {
            combs.push_back(std::move(comb));
        }
    }
    for (Comb& comb : FindBrokenBlossoms(dense, positive, n_)) combs.push_back(std::move(comb));
    for (Comb& comb : FindCombsByOddCuts(dense, positive, n_)) combs.push_back(std::move(comb));
    if (const int towns = context_.TwinTowns(); towns > 0 && 2 * towns == n_) {
        for (Comb& comb : OneWayCombs(towns, support, root, kTolerance, Idx(towns), poll)) {
            combs.push_back(std::move(comb));
        }
    }
    if (everyFamily) {
        std::vector<Comb> grown = GrownCombs(programme, support, combs);
        for (Comb& comb : grown) combs.push_back(std::move(comb));
    }
    for (const Comb& comb : combs) {
        if (programme.AddCut(CombCut(comb, n_), kTolerance)) added = true;
    }
    return added;
}

bool CutRounds::TailingOff(const std::vector<long double>& risen, bool root) const {
    const std::size_t rounds = SearchPolicy::kTailRounds;
    if (!root || risen.size() <= rounds) return false;
    const long double now = risen.back();
    const long double before = risen[risen.size() - 1 - rounds];
    return now - before < SearchPolicy::RootTailShare(n_) * std::max(1.0L, std::fabs(now));
}

std::vector<Comb> CutRounds::GrownCombs(const LinearProgrammeBound& programme,
                                        const std::vector<SupportRoad>& support,
                                        const std::vector<Comb>& found) const {
    std::vector<std::vector<int>> handles;
    std::vector<std::vector<int>> sets;
    for (const Comb& comb : found) {
        handles.push_back(comb.handle);
        for (const std::vector<int>& tooth : comb.teeth) {
            if (tooth.size() > 2) sets.push_back(tooth);
        }
    }
    for (const Cut& cut : programme.Cuts()) {
        // Only the cuts the solution keeps tight: the others are far from a violated comb.
        if (cut.leavesOut || std::fabs(programme.Activity(cut) - cut.rhs) > kTightSlack) continue;
        if (cut.comb) {
            std::vector<int> handle;
            for (int v = 0; v < n_; ++v) {
                if (cut.in[Idx(v)] != 0) handle.push_back(v);
            }
            handles.push_back(std::move(handle));
            for (const std::vector<int>& tooth : cut.teeth) {
                if (tooth.size() > 2) sets.push_back(tooth);
            }
        } else if (cut.scan.size() >= 2) {
            // The smaller side of a subtour inequality: a tooth when it is nearly tight, and a
            // handle for teeth of its own.
            handles.push_back(cut.scan);
            sets.push_back(cut.scan);
        }
    }
    for (std::vector<int>& component : FractionalComponents(n_, support)) {
        handles.push_back(std::move(component));
    }
    const auto poll = [this](std::uint64_t work) { return context_.Poll(work); };
    return CombsAroundHandles(n_, support, handles, sets, kTolerance, Idx(n_), poll);
}

std::vector<std::vector<int>> CutRounds::TightGroups(const LinearProgrammeBound& programme) const {
    std::vector<const std::vector<int>*> tight;
    for (const Cut& cut : programme.Cuts()) {
        if (cut.comb || cut.scan.size() < 2) continue;
        if (programme.Activity(cut) < cut.rhs + 1e-6) tight.push_back(&cut.scan);
    }
    std::stable_sort(tight.begin(), tight.end(),
                     [](const auto* p, const auto* q) { return p->size() < q->size(); });
    std::vector<char> taken(Idx(n_), 0);
    std::vector<std::vector<int>> groups;
    for (const std::vector<int>* set : tight) {
        if (std::any_of(set->begin(), set->end(), [&](int v) { return taken[Idx(v)] != 0; }))
            continue;
        for (const int v : *set) taken[Idx(v)] = 1;
        groups.push_back(*set);
    }
    for (int v = 0; v < n_; ++v) {
        if (taken[Idx(v)] == 0) groups.push_back({v});
    }
    return groups;
}

}  // namespace salesman::detail
