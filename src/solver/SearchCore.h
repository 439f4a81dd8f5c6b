#pragma once

// Shared pieces of the fast exact search: the working cost matrix (0-based, missing roads as a
// huge cost), the stop check and the progress reporting.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "FastSearch.h"
#include "RoundTrip.h"

namespace salesman::detail {

// Cost of a missing road. A tour total stays below 2^42 (1000 legs of at most 2^32 in
// magnitude), so any tour that needs a missing road costs more than every real round trip,
// and 1000 of them still fit into 64 bits.
inline constexpr std::int64_t kInf = std::int64_t{1} << 50;

// A town number as an index into the search's arrays.
inline std::size_t Idx(int i) {
    return static_cast<std::size_t>(i);
}

struct Costs {
    int n = 0;
    std::vector<std::int64_t> c;  // row-major, c[i * n + j]; the diagonal is kInf
    bool symmetric = false;

    [[nodiscard]] std::int64_t At(int i, int j) const {
        return c[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(j)];
    }
    [[nodiscard]] bool Road(int i, int j) const { return At(i, j) < kInf; }
};

// Costs of the legs between different towns; the diagonal is never part of a round trip of
// two or more towns.
Costs MakeCosts(const LegMatrix& legs);

// Total of a closed tour (0-based towns); kInf or more when it uses a missing road.
std::int64_t TourCost(const Costs& costs, const std::vector<int>& tour);

// The stop flag, the time limit, the node count and the progress callback, in one place.
class SearchContext {
public:
    explicit SearchContext(SearchControl& control);

    // True once the search must end, or the current method's time is up; cheap enough to call
    // at every node.
    bool Stopped();
    // About that many basic steps of work were done: looks at the stop flag and the clock once
    // enough work has gathered since the last look (a fraction of a millisecond), and sends the
    // progress report when it is due, so that any loop can call it at every round. True once
    // the search must end, as Stopped().
    bool Poll(std::uint64_t steps) {
        pending_ += steps;
        if (pending_ < kPollSteps) return lastStopped_;
        pending_ = 0;
        const bool stopped = Stopped();
        if (!stopped) Due();
        return stopped;
    }
    // Gives the method about to run that many seconds (0: no limit of its own).
    void LimitTime(double seconds);
    // The last Stopped() came from the method's time, not from a stop or the time limit.
    [[nodiscard]] bool TimeSpent() const { return timeSpent_ && !stopped_; }
    void CountNode() { ++control_.nodes; }
    // A branch and bound enters a node: counts it, then false when the search must end, else
    // sends the progress report when it is due.
    bool EnterNode() {
        CountNode();
        if (Stopped()) return false;
        Tick();
        return true;
    }
    // Nodes made but not yet examined, added (or, when negative, taken) as the search goes.
    void Open(std::int64_t change) { open_ += change; }
    // The search has come to that stage; reported when it is a later one than before (a search
    // that hands over to another method does not go back).
    void Stage(SearchStage stage);
    [[nodiscard]] std::uint64_t Nodes() const { return control_.nodes; }

    // A better round trip (0-based towns) was found. Totals and bounds handed in are those of
    // the working costs; the offset turns them into totals of the table.
    void Improved(std::int64_t total, const std::vector<int>& tour);
    // A lower bound of the search's; the best of all handed in is kept, and reported when it
    // rises.
    void Bound(std::int64_t lowerBound);
    void SetOffset(std::int64_t offset) { offset_ = offset; }
    // Round trips handed in also visit helper towns numbered from count up, which are left out
    // (0 for none).
    void DropTownsFrom(int count) { dropFrom_ = count; }
    // The branch and cut works on the twin table of a one-way table of this many towns, with
    // every twin road fixed in: town i + towns is town i's twin (0 for none). Its rounds of
    // cuts then look for combs of the one-way table as well.
    void SetTwinTowns(int towns) { twinTowns_ = towns; }
    [[nodiscard]] int TwinTowns() const { return twinTowns_; }
    // The different round trips of its total that the first local search came upon (see
    // TourResult::ties): how rich in ties of the least total the table looks.
    void SetFirstTies(int ties) { firstTies_ = ties; }
    [[nodiscard]] int FirstTies() const { return firstTies_; }
    // Calls the callback now and then while the search is busy (at a node).
    void Tick();

    // Calls the callback now.
    void Report();

    [[nodiscard]] bool HasBest() const { return hasBest_; }
    [[nodiscard]] std::int64_t BestTotal() const { return bestTotal_; }  // of the table
    [[nodiscard]] const std::vector<int>& BestTour() const { return bestTour_; }

private:
    // Steps of work between two looks at the clock: about a tenth of a millisecond.
    static constexpr std::uint64_t kPollSteps = std::uint64_t{1} << 17;

    // Reports when the last report is half a second old.
    void Due();

    SearchControl& control_;
    bool stopped_ = false;
    std::int64_t offset_ = 0;
    int dropFrom_ = 0;
    int twinTowns_ = 0;
    int firstTies_ = 1;
    bool hasBest_ = false;
    std::int64_t bestTotal_ = 0;
    std::vector<int> bestTour_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastReport_;
    std::chrono::steady_clock::time_point turnEnd_;
    bool turnLimited_ = false;
    bool timeSpent_ = false;
    std::uint32_t ticks_ = 0;
    std::uint64_t pending_ = 0;
    bool lastStopped_ = false;
    SearchStage stage_ = SearchStage::kFirstRoundTrip;
    std::int64_t open_ = 0;
};

// The children of one node, counted as open nodes while they wait for their turn.
class OpenChildren {
public:
    OpenChildren(SearchContext& context, int count) : context_(context), left_(count) {
        context_.Open(count);
    }
    ~OpenChildren() { context_.Open(-left_); }
    OpenChildren(const OpenChildren&) = delete;
    OpenChildren& operator=(const OpenChildren&) = delete;

    // The next child's turn has come (whether it is examined or found empty).
    void Next() {
        if (left_ == 0) return;
        --left_;
        context_.Open(-1);
    }

private:
    SearchContext& context_;
    std::int64_t left_;
};

}  // namespace salesman::detail
