/*
 * Moves comb inequalities into the road lengths through multipliers, so that a bound computed on
 * trees feels them. The vector pi holds n_ town entries first and then one multiplier per comb, in
 * the order of cuts_; Add and Keep change both together to hold that match. Use turns new
 * multipliers into weights and an offset, and Subgradient measures how far a tree breaks each
 * comb, which tells the caller where to move pi next.
 */
#include "CombWeights.h"

#include <algorithm>

namespace salesman::detail {

CombWeights::CombWeights(const Costs& costs, const RoadStates& states)
    : costs_(costs), states_(states), n_(costs.n), weight_(costs.c.begin(), costs.c.end()) {}

void CombWeights::Use(const std::vector<double>& pi) {
    // The weights depend on the comb multipliers alone, so a change of only the town entries costs
    // no rebuild.
    if (std::equal(multipliers_.begin(), multipliers_.end(), pi.begin() + n_)) return;
    std::copy(pi.begin() + n_, pi.end(), multipliers_.begin());
    SetWeights();
}

void CombWeights::Add(Comb comb, std::set<Comb>& known, std::vector<double>& pi) {
    if (!known.insert(comb).second) return;
    cuts_.push_back(std::move(comb));
    // A zero multiplier leaves weights and offset as they are, so nothing needs recomputing here.
    multipliers_.push_back(0.0);
    if (cutsOfRoad_.empty()) cutsOfRoad_.resize(Idx(n_) * Idx(n_));
    ListRoadsOf(cuts_.size() - 1);
    pi.push_back(0.0);
}

void CombWeights::Keep(std::vector<double>& pi, double share) {
    const auto multipliers = pi.begin() + n_;
    const double largest = multipliers == pi.end() ? 0.0 : *std::max_element(multipliers, pi.end());
    std::vector<double> kept(pi.begin(), pi.begin() + n_);
    std::vector<Comb> combs;
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        // With share 0.25 and a largest multiplier of 4, a comb at 1 goes and one at 1.5 stays;
        // when all are zero, every comb goes. Dropped combs are not erased from the set Add
        // checks.
        if (pi[Idx(n_) + k] <= share * largest) continue;
        combs.push_back(std::move(cuts_[k]));
        kept.push_back(pi[Idx(n_) + k]);
    }
    cuts_ = std::move(combs);
    pi = std::move(kept);
    // The roads the dropped combs alone counted go back to their lengths.
    std::transform(costs_.c.begin(), costs_.c.end(), weight_.begin(),
                   [](std::int64_t c) { return static_cast<double>(c); });
    // The surviving combs have new indices, so the lists must be rebuilt before weights are set
    // from them.
    ListCutsOfRoads();
    multipliers_.assign(pi.begin() + n_, pi.end());
    SetWeights();
}

void CombWeights::DropOutRoads() {
    // Roads dropped here keep their last weight, since SetWeights no longer visits them.
    std::erase_if(countedRoads_,
                  [&](std::size_t road) { return states_.OfRoad(road) == RoadStates::kOut; });
    packed_ = false;
}

double CombWeights::Subgradient(const Tree& tree, const std::vector<double>& pi,
                                std::vector<double>& subgradient, double norm) {
    if (cuts_.empty()) return norm;
    TreeRoadList(tree, treeRoads_);
    counted_.assign(cuts_.size(), 0);
    for (const auto& [a, b] : treeRoads_) {
        for (const int k : cutsOfRoad_[RoadIndex(a, b)]) ++counted_[Idx(k)];
    }
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        const double excess = counted_[k] - cuts_[k].limit;
        // A comb with a zero multiplier that the tree respects is skipped, as its multiplier could
        // only fall below zero; its entry keeps what the caller put there. With limit 5, a count
        // of 7 gives 2 and adds 4 to the norm.
        if (pi[Idx(n_) + k] > 0.0 || excess > 0.0) {
            subgradient[Idx(n_) + k] = excess;
            norm += excess * excess;
        }
    }
    return norm;
}

// Lists for every road the cuts that count it, and the roads still in play that some cut
// counts.
void CombWeights::ListCutsOfRoads() {
    cutsOfRoad_.assign(Idx(n_) * Idx(n_), {});
    countedRoads_.clear();
    for (std::size_t k = 0; k < cuts_.size(); ++k) ListRoadsOf(k);
}

void CombWeights::ListRoadsOf(std::size_t k) {
    packed_ = false;
    ForEachCountedRoad(cuts_[k], [&](int a, int b) {
        const std::size_t road = RoadIndex(a, b);
        // An empty list means no earlier comb counted the road, so it enters countedRoads_ once.
        if (cutsOfRoad_[road].empty() && states_.OfRoad(road) != RoadStates::kOut) {
            countedRoads_.push_back(road);
        }
        cutsOfRoad_[road].push_back(static_cast<int>(k));
    });
}

void CombWeights::Pack() {
    packedRoads_.clear();
    packedCuts_.clear();
    for (const std::size_t road : countedRoads_) {
        const std::size_t firstCut = packedCuts_.size();
        packedCuts_.insert(packedCuts_.end(), cutsOfRoad_[road].begin(), cutsOfRoad_[road].end());
        // The mirror is the same road with its towns swapped: for 10 towns, 27 gives 72.
        packedRoads_.push_back(
            {road, road % Idx(n_) * Idx(n_) + road / Idx(n_), firstCut, packedCuts_.size()});
    }
    packed_ = true;
}

// Every road a cut counts weighs its length plus the multipliers of the cuts counting it;
// every multiplier times its limit comes off the bound.
void CombWeights::SetWeights() {
    offset_ = 0.0;
    for (std::size_t k = 0; k < cuts_.size(); ++k) offset_ += multipliers_[k] * cuts_[k].limit;
    if (!packed_) Pack();
    const double* const multipliers = multipliers_.data();
    const int* const cuts = packedCuts_.data();
    double* const weight = weight_.data();
    for (const PackedRoad& packed : packedRoads_) {
        double w = static_cast<double>(costs_.c[packed.road]);
        for (std::size_t at = packed.firstCut; at < packed.endCut; ++at) w += multipliers[cuts[at]];
        weight[packed.road] = w;
        weight[packed.mirror] = w;
    }
}

}  // namespace salesman::detail
