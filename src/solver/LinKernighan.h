#pragma once

#include <cstdint>
#include <vector>

#include "HeldKarp.h"
#include "SearchCore.h"

namespace salesman::detail {

// Lin–Kernighan moves on a symmetric table: from a town t1 and one of its tour neighbours t2, a
// chain of 2-opt moves, each adding a road from the chain's loose end to one of its candidate
// towns (the nearest by spanning-tree nearness) and taking out the road that keeps the tour whole,
// as long as the roads taken out outweigh the roads put in; the best point of the chain is kept.
// Towns whose roads did not change are not looked at again. The tour is an array of towns with
// their positions, so that a town's neighbours along it are found at once; a 2-opt move turns the
// shorter side.
//
// Then kicks: a double bridge of three short stretches from a random town, the chains run again
// from the towns at its ends, the result kept when it is shorter. Deterministic: the same table and
// start give the same round trip. Lengths of any sign and missing roads (kInf) are allowed; the
// tour may use missing roads when the table is sparse.
//
// How far the chains reach is a choice: the quick chains serve the local search everywhere but
// after the root of the exact search (SearchPolicy::FarChainsPay), where the far chains, longer
// and with more choices at their third level, cost about three times as much a kick and come
// out of places where the quick ones stay.
struct ChainReach {
    int depth;       // longest chain of 2-opt moves
    int breadth[3];  // choices tried at the first three levels before a chain gives up (at most 5)
};
inline constexpr ChainReach kQuickChains{10, {5, 3, 1}};
inline constexpr ChainReach kFarChains{30, {5, 3, 3}};

class LinKernighan {
public:
    // The candidate towns of every town; a stop on the way leaves the search unready (Improve
    // then leaves the tour as it is).
    LinKernighan(const Costs& costs, SearchContext& context, ChainReach chains = kQuickChains);

    // Improves the round trip (every town once) until no move helps, or the search must end,
    // which leaves it as the last whole move made it.
    void Improve(std::vector<int>& tour, SearchContext& context);

    // Improves the round trip, then that many kicks, each followed by the moves near it; the
    // best round trip seen. Patience kicks in a row that find nothing shorter end it early
    // (none: every kick runs). A stop leaves the best so far.
    void Kick(std::vector<int>& tour, SearchContext& context, int kicks, int patience = 0);
    // The different round trips of the best total the last Kick came upon (the best one among
    // them), counted up to kTiesCounted: a table where the kicks keep landing on others of the
    // same total has many of them.
    [[nodiscard]] int Ties() const { return static_cast<int>(ties_.size()); }
    static constexpr std::size_t kTiesCounted = 16;

private:
    struct Candidate {
        std::int64_t gain;  // of the chain once the road t3-t4 is out
        int t3;
        int t4;
    };
    struct Road {
        int a;
        int b;
    };

    std::int64_t C(int a, int b) const { return costs_.At(a, b); }
    int Next(int t) const { return tour_[Idx(pos_[Idx(t)] + 1 == n_ ? 0 : pos_[Idx(t)] + 1)]; }
    int Prev(int t) const { return tour_[Idx(pos_[Idx(t)] == 0 ? n_ - 1 : pos_[Idx(t)] - 1)]; }

    void Load(const std::vector<int>& tour);
    void Activate(int t);
    // Runs the moves from every active town until none is left or the search must end.
    void Drain(SearchContext& context);
    // The best chain from t1 in both directions; true when it shortened the tour.
    bool ImproveFrom(int t1);
    void Chain(int t1, int t2, std::int64_t gain, int depth);
    // Takes out the roads a-b and c-d, where b follows a and d follows c in one direction, and
    // puts in a-c and b-d.
    void Move(int a, int b, int c, int d);
    // Reverses the tour from position i to position j (cyclic), or the rest when shorter.
    void Reverse(int i, int j);
    bool Added(int a, int b) const;
    bool Removed(int a, int b) const;
    // A double bridge near a random town; queues the towns at its ends and gives the change of
    // the tour's total.
    std::int64_t DoubleBridge(std::uint64_t& random);
    // Counts the round trip at hand among the ties of the best total: a hash of its roads,
    // whatever the direction and the first town.
    void CountTie();

    const Costs& costs_;
    ChainReach chains_;
    int n_;
    int k_ = 0;
    std::vector<int> neighbours_;               // k_ candidates of every town, shortest road first
    std::vector<std::int64_t> neighbourCosts_;  // their roads, read in order rather than at random
    std::vector<int> tour_;
    std::vector<int> pos_;
    std::vector<std::uint64_t> ties_;  // hashes of the round trips of the best total seen
    std::vector<int> queue_;           // active towns, a ring
    std::vector<char> active_;
    std::size_t head_ = 0;
    std::size_t queued_ = 0;
    // The chain under way.
    struct Step {
        int t1;
        int t2;
        int t4;
        int t3;
    };
    std::vector<Step> steps_;
    std::vector<Road> added_;
    std::vector<Road> removed_;
    std::int64_t bestGain_ = 0;
    std::size_t bestSteps_ = 0;
    std::int64_t gained_ = 0;  // by the chains since the last kick
    std::vector<int> kickTowns_;
    std::uint64_t work_ = 0;
    bool ready_ = false;
};

}  // namespace salesman::detail
