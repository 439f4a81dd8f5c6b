#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "HeldKarp.h"
#include "SearchCore.h"

namespace salesman::detail {

// The same round trip (0-based) starting at town 0, as the searches in order hold it.
inline std::vector<int> FromTownZero(const std::vector<int>& tour) {
    const auto home = std::find(tour.begin(), tour.end(), 0);
    std::vector<int> turned(home, tour.end());
    turned.insert(turned.end(), tour.begin(), home);
    return turned;
}

// The round trip (0-based) as the enumeration names it: from town 0, and on a symmetric table
// towards the smaller of town 0's neighbours.
inline std::vector<int> InOrder(const Costs& costs, const std::vector<int>& tour) {
    std::vector<int> named = FromTownZero(tour);
    if (costs.symmetric && named.size() >= 3 && named.back() < named[1])
        std::reverse(named.begin() + 1, named.end());
    return named;
}

// An exact search over the round trips that begin with the legs fixed so far. The driver fixes
// legs one at a time, town 0 first, to walk down to the lexicographically first optimum.
class BranchAndBound {
public:
    virtual ~BranchAndBound() = default;

    // Bounds the whole problem, given the total of a known round trip (kInf when none is known);
    // false when no round trip can exist.
    virtual bool Prepare(std::int64_t upperBound) = 0;
    // A round trip (0-based, from town 0) built from the bound's own solution after Prepare, for
    // the local search to improve; empty when the method has none.
    [[nodiscard]] virtual std::vector<int> StartTour() const { return {}; }
    // Lower bound of the problem as it stands (valid after Prepare and each Fix).
    [[nodiscard]] virtual std::int64_t Bound() const = 0;
    // Makes the road from a to b a leg of every round trip searched; false when that leaves
    // none. Every Fix, successful or not, is undone by one Unfix.
    virtual bool Fix(int a, int b) = 0;
    // Whether Forbid works; the driver then decides several towns of a position by one search.
    [[nodiscard]] virtual bool ForbidsRoads() const { return false; }
    // Leaves the road from a to b (on a symmetric table, either way) out of every round trip
    // searched; false when that leaves none. Undone by one Unfix, in turn with the Fixes.
    virtual bool Forbid(int /*a*/, int /*b*/) { return false; }
    // Leaves that round trip (0-based, from town 0) out of every search until ReadmitTours,
    // so that a search within its total finds another of that total if there is one; false
    // when the method cannot. After that many nodes of a search (0: no end) the search gives up
    // looking for another: it looks below that total only, or with firstOnly ends.
    virtual bool LeaveOutTour(const std::vector<int>& /*tour*/, std::uint64_t /*nodes*/) {
        return false;
    }
    virtual void ReadmitTours() {}
    // The round trips of the total of those left out that the last search without firstOnly
    // found while it sought others, each left out in turn (until ReadmitTours) so that it went
    // on looking within that total; when OthersSought() holds after that search, these and the
    // ones left out before are every round trip of that total. Empty where the method leaves
    // none out in turn: its search returns the first one found, and goes on below its total.
    [[nodiscard]] virtual std::vector<std::vector<int>> OthersLeftOut() const { return {}; }
    // Whether the last search looked for round trips of the total of the one left out to its
    // end, so that finding none shows there is none.
    [[nodiscard]] virtual bool OthersSought() const { return true; }
    // Whether the round trip the last search returned, below the total of the one left out,
    // took that one's place: left out in turn, with the search going on within its total, so
    // that OthersLeftOut and OthersSought speak of its total.
    [[nodiscard]] virtual bool FoundLeftOut() const { return false; }
    // A lower bound, cheap to get, of the problem with a -> b fixed in addition.
    [[nodiscard]] virtual std::int64_t BoundWith(int a, int b) const = 0;
    // A lower bound of the problem with a -> b fixed in addition, worked for harder than
    // BoundWith (the linear programme solves with it fixed); above limit it may stop early at
    // any value above it. The problem is left as it stands.
    [[nodiscard]] virtual std::int64_t SolvedBoundWith(int a, int b, std::int64_t /*limit*/) {
        return BoundWith(a, b);
    }
    virtual void Unfix() = 0;
    // A lower bound of the problem as it stands, worked for harder than Bound() (the linear
    // programme adds rounds of cuts); above limit it may stop early at any value above it.
    virtual std::int64_t RaisedBound(std::int64_t /*limit*/) { return Bound(); }
    // Searches round trips with total <= limit. With firstOnly, ends at the first one found;
    // otherwise keeps lowering the limit below each one found and returns the last (the best).
    virtual TourResult Search(std::int64_t limit, bool firstOnly) = 0;
    // Searches the lexicographically first round trip of the least total, given a known round
    // trip (empty when none) and its total; nullopt when the method cannot, and the driver
    // walks down in order instead.
    virtual std::optional<TourResult> SearchFirstInOrder(std::int64_t /*total*/,
                                                         const std::vector<int>& /*tour*/) {
        return std::nullopt;
    }
};

}  // namespace salesman::detail
