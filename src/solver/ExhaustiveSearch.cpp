#include "ExhaustiveSearch.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace salesman {

namespace {

struct Leg {
    int to;
    std::int32_t length;
};

// The roads leaving each town in ascending order of the town they reach, so that the
// enumeration meets its candidates in the same order as a scan of 1..n would, without
// looking at missing roads. A road to itself is left out: the town is always placed already.
std::vector<std::vector<Leg>> OutgoingRoads(const LegMatrix& legs) {
    const int n = legs.Size();
    std::vector<std::vector<Leg>> roads(static_cast<std::size_t>(n) + 1);
    for (int from = 1; from <= n; ++from) {
        for (int to = 1; to <= n; ++to) {
            if (to != from && legs.HasRoad(from, to)) {
                roads[static_cast<std::size_t>(from)].push_back({to, legs.At(from, to)});
            }
        }
    }
    return roads;
}

// Steps between two looks at the stop flag: rare enough to cost nothing, often enough to
// answer within a fraction of a millisecond.
constexpr std::uint32_t kStopCheckInterval = 1U << 16;

}  // namespace

RoundTrip ExhaustiveSearch(const LegMatrix& legs, const std::atomic<bool>* stop,
                           double timeLimitSeconds) {
    const auto began = std::chrono::steady_clock::now();
    const bool limited = timeLimitSeconds > 0.0;
    auto mustStop = [&] {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return true;
        return limited &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >=
                   timeLimitSeconds;
    };
    RoundTrip best;
    const int n = legs.Size();
    if (n <= 0) return best;

    const auto size = static_cast<std::size_t>(n);
    const auto roads = OutgoingRoads(legs);

    // One shared route: a level reads positions 0..k-1 and writes only position k, which gives
    // the same routes as a copy per level without holding n copies.
    std::vector<int> route(size);
    std::vector<std::size_t> nextCandidate(size);  // per position: next index into its roads
    std::vector<std::int64_t> lengthSoFar(size);   // sum of the legs up to each position
    std::vector<char> placed(size + 1, 0);
    std::uint32_t stepsToCheck = 1;  // a flag set before the start is seen at once

    for (int start = 1; start <= n; ++start) {
        route[0] = start;
        placed[static_cast<std::size_t>(start)] = 1;
        lengthSoFar[0] = 0;
        nextCandidate[0] = 0;
        std::size_t k = 1;  // positions filled

        while (k > 0) {
            if ((stop != nullptr || limited) && --stepsToCheck == 0) {
                stepsToCheck = kStopCheckInterval;
                if (mustStop()) {
                    best.stopped = true;  // the best so far, found or not
                    return best;
                }
            }

            if (k == size) {
                const int last = route[size - 1];
                if (legs.HasRoad(last, start)) {
                    const std::int64_t total = lengthSoFar[size - 1] + legs.At(last, start);
                    // Strictly shorter only: of equal totals the first one met stays.
                    if (!best.found || total < best.total) {
                        best.found = true;
                        best.total = total;
                        best.towns = route;
                    }
                }
                --k;
                placed[static_cast<std::size_t>(route[k])] = 0;
                continue;
            }

            const auto& candidates = roads[static_cast<std::size_t>(route[k - 1])];
            std::size_t& next = nextCandidate[k - 1];
            while (next < candidates.size() &&
                   placed[static_cast<std::size_t>(candidates[next].to)] != 0) {
                ++next;
            }
            if (next == candidates.size()) {
                --k;
                placed[static_cast<std::size_t>(route[k])] = 0;
                continue;
            }
            const Leg leg = candidates[next++];
            route[k] = leg.to;
            placed[static_cast<std::size_t>(leg.to)] = 1;
            lengthSoFar[k] = lengthSoFar[k - 1] + leg.length;
            nextCandidate[k] = 0;
            ++k;
        }
    }
    return best;
}

}  // namespace salesman
