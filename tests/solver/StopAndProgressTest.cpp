#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ExhaustiveSearch.h"
#include "FastSearch.h"
#include "PlaneTowns.h"

namespace salesman {
namespace {

using Clock = std::chrono::steady_clock;

// How late a search may end after a stop. The optimised build must keep to a tenth of a
// second; the unoptimised sanitizer build does the same work tens of times slower, and its
// figures of time are not checked beyond a generous bound.
#ifdef NDEBUG
constexpr double kStopSlack = 0.1;
constexpr bool kTimed = true;
#else
constexpr double kStopSlack = 3.0;
constexpr bool kTimed = false;
#endif
// The same in time on the clock, where a machine busy with other work makes the search wait
// for a processor: a generous bound only.
constexpr double kWaitSlack = kStopSlack + 1.0;
// How much later than every half second a report may come on a busy machine.
constexpr double kPaceSlack = 0.5;

using test_support::PlaneTowns;

// Every road from 0 to high, each direction drawn apart.
LegMatrix OneWayRoads(int n, std::uint64_t seed, std::int32_t high) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int32_t> length(0, high);
    LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) legs.Set(a, b, a == b ? 0 : length(random));
    }
    return legs;
}

// Empty when the trip is a round trip of the table: every town once, from town 1, by roads
// that exist, with its total; else what is wrong.
std::string Invalid(const LegMatrix& legs, const RoundTrip& trip) {
    const int n = legs.Size();
    if (!trip.found) return "no round trip";
    if (trip.towns.size() != static_cast<std::size_t>(n)) return "wrong number of towns";
    if (trip.towns[0] != 1) return "does not start at town 1";
    std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
    std::int64_t total = 0;
    for (std::size_t k = 0; k < trip.towns.size(); ++k) {
        const int a = trip.towns[k];
        const int b = trip.towns[(k + 1) % trip.towns.size()];
        if (a < 1 || a > n || seen[static_cast<std::size_t>(a)] != 0) return "town repeated";
        seen[static_cast<std::size_t>(a)] = 1;
        if (!legs.HasRoad(a, b)) return "missing road";
        total += legs.At(a, b);
    }
    if (total != trip.total) return "total " + std::to_string(trip.total) + " is not its sum";
    return {};
}

// The processor time the thread has used so far, in seconds.
double ThreadSeconds(pthread_t thread) {
    clockid_t clock = 0;
    timespec now{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0) return -1.0;
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// What became of a search stopped from another thread.
struct Stopped {
    RoundTrip trip;
    double work = 0.0;  // processor seconds the search used after the stop
    double late = 0.0;  // seconds from the stop to its end, waits for a processor included
};

// Runs the search on a thread of its own, sets the stop flag after the wait and measures how
// soon the search gives way. The work after the stop is the search's own processor time, so
// that a machine busy with other work does not count against it.
template <typename Search>
Stopped StopAfter(double wait, Search search) {
    std::atomic<bool> stop{false};
    Stopped result;
    double cpuAtEnd = 0.0;
    Clock::time_point ended;
    std::thread thread([&] {
        result.trip = search(stop);
        cpuAtEnd = ThreadSeconds(pthread_self());
        ended = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    const double cpuAtStop = ThreadSeconds(thread.native_handle());
    const Clock::time_point stopped = Clock::now();
    stop = true;
    thread.join();
    EXPECT_TRUE(result.trip.stopped) << "the search ended before the stop: the table is too small";
    result.work = cpuAtEnd - cpuAtStop;
    result.late = std::chrono::duration<double>(ended - stopped).count();
    return result;
}

TEST(StopTest, EveryMethodEndsSoonAfterAStopWithAValidRoundTrip) {
    struct Case {
        const char* what;
        LegMatrix legs;
        SearchMethod method;
        double wait;  // seconds: lands in the first round trip, the root's bound or the nodes
    };
    const LegMatrix plane = PlaneTowns(1000, 1);
    const LegMatrix oneWay = OneWayRoads(1000, 2, 1000000);
    // Shorter lengths, more ties: its branching runs for about 8 s, where oneWay's is done in 1.6.
    const LegMatrix oneWayTies = OneWayRoads(1000, 3, 10000);
    const LegMatrix twins = OneWayRoads(300, 3, 1000);
    const LegMatrix subsets = OneWayRoads(20, 4, 1000);
    const Case cases[] = {
        {"plane, at once", plane, SearchMethod::kAuto, 0.0},
        {"plane, local search", plane, SearchMethod::kAuto, 0.05},
        {"plane, root bound", plane, SearchMethod::kAuto, 0.6},
        {"plane, nodes", plane, SearchMethod::kBranchAndBound, 2.0},
        {"plane, linear programme at the root", plane, SearchMethod::kBranchAndCut, 1.0},
        // Its branching runs from about 2 s to 14 s on this machine (300 towns are done in 1 s).
        {"plane, linear programme nodes", PlaneTowns(400, 3), SearchMethod::kBranchAndCut, 4.0},
        {"one way, local search", oneWay, SearchMethod::kAuto, 0.05},
        {"one way, assignment", oneWayTies, SearchMethod::kBranchAndBound, 1.0},
        {"one way, twin towns", twins, SearchMethod::kTwinTowns, 0.5},
        {"one way, twin towns later", twins, SearchMethod::kTwinTowns, 1.5},
        {"subsets", subsets, SearchMethod::kHeldKarp, 0.05},
    };
    for (const Case& c : cases) {
        const Stopped s = StopAfter(c.wait, [&](const std::atomic<bool>& stop) {
            SearchControl control;
            control.stop = &stop;
            control.method = c.method;
            return FindShortestRoundTrip(c.legs, control);
        });
        EXPECT_LE(s.work, kStopSlack) << c.what;
        EXPECT_LE(s.late, kWaitSlack) << c.what;
        EXPECT_EQ(Invalid(c.legs, s.trip), "") << c.what;
    }
}

TEST(StopTest, TheEnumerationEndsSoonAfterAStopWithItsBestSoFar) {
    const LegMatrix legs = OneWayRoads(14, 5, 100);  // 14! routes: hours
    const Stopped s = StopAfter(
        0.05, [&](const std::atomic<bool>& stop) { return ExhaustiveSearch(legs, &stop); });
    EXPECT_LE(s.work, kStopSlack);
    EXPECT_LE(s.late, kWaitSlack);
    EXPECT_EQ(Invalid(legs, s.trip), "");
}

TEST(StopTest, TheTimeLimitEndsTheSearchInTime) {
    const LegMatrix legs = PlaneTowns(1000, 6);
    SearchControl control;
    control.timeLimitSeconds = 0.5;
    const Clock::time_point start = Clock::now();
    const RoundTrip trip = FindShortestRoundTrip(legs, control);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(trip.stopped);
    EXPECT_LE(seconds, 0.5 + kWaitSlack);
    EXPECT_EQ(Invalid(legs, trip), "");
}

// What a person watching sees: the stages in their order, a bound that only rises, a best
// total that only falls, and a report at least twice a second however long one step takes.
TEST(ProgressTest, StagesComeInOrderAndTheFiguresOnlyImprove) {
    struct Case {
        const char* what;
        LegMatrix legs;
        SearchMethod method;
        double limit;          // seconds, 0 for none
        SearchStage last;      // the stage the search must reach at least
        bool everyHalfSecond;  // long enough to test the pace of the reports
    };
    const Case cases[] = {
        {"plane 40", PlaneTowns(40, 7), SearchMethod::kAuto, 0.0, SearchStage::kBranching, false},
        {"one way 40", OneWayRoads(40, 8, 100), SearchMethod::kAuto, 0.0, SearchStage::kBranching,
         false},
        {"one way 40, twin towns", OneWayRoads(40, 9, 100), SearchMethod::kTwinTowns, 0.0,
         SearchStage::kBranching, false},
        {"subsets", OneWayRoads(12, 10, 100), SearchMethod::kAuto, 0.0, SearchStage::kBranching,
         false},
        {"plane 60, linear programme", PlaneTowns(60, 7), SearchMethod::kBranchAndCut, 0.0,
         SearchStage::kBranching, false},
        // The unoptimised build is still at the first round trip when the time is up; the
        // optimised one has its first round trip in about a second, and is given five times
        // that for a machine busy with other tests.
        {"plane 1000, linear programme", PlaneTowns(1000, 11), SearchMethod::kBranchAndCut, 5.0,
         kTimed ? SearchStage::kRootBound : SearchStage::kFirstRoundTrip, true},
        {"plane 1000", PlaneTowns(1000, 11), SearchMethod::kAuto, 2.2, SearchStage::kFirstRoundTrip,
         true},
    };
    for (const Case& c : cases) {
        SearchControl control;
        control.method = c.method;
        control.timeLimitSeconds = c.limit;
        std::vector<SearchProgress> reports;
        control.onProgress = [&](const SearchProgress& progress) { reports.push_back(progress); };
        const RoundTrip trip = FindShortestRoundTrip(c.legs, control);
        ASSERT_FALSE(reports.empty()) << c.what;
        for (std::size_t k = 1; k < reports.size(); ++k) {
            const SearchProgress& before = reports[k - 1];
            const SearchProgress& now = reports[k];
            EXPECT_LE(before.stage, now.stage) << c.what << " report " << k;
            if (before.boundKnown) {
                EXPECT_TRUE(now.boundKnown) << c.what;
                EXPECT_LE(before.lowerBound, now.lowerBound) << c.what << " report " << k;
            }
            if (before.found) {
                EXPECT_TRUE(now.found) << c.what;
                EXPECT_GE(before.bestTotal, now.bestTotal) << c.what << " report " << k;
            }
            if (c.everyHalfSecond && kTimed) {
                EXPECT_LE(now.seconds - before.seconds, 0.5 + kPaceSlack) << c.what << " " << k;
            }
            if (now.found && now.boundKnown) {
                EXPECT_LE(now.lowerBound, now.bestTotal) << c.what;
            }
        }
        EXPECT_GE(reports.back().stage, c.last) << c.what;
        if (c.everyHalfSecond && kTimed) {
            EXPECT_LE(reports.front().seconds, 0.5 + kPaceSlack) << c.what;
            EXPECT_GE(reports.back().seconds, c.limit - 0.5 - kPaceSlack) << c.what;
        }
        if (!trip.stopped) {
            // The last report knows the answer: its total is proven by the bound.
            EXPECT_EQ(reports.back().bestTotal, trip.total) << c.what;
            EXPECT_EQ(reports.back().lowerBound, trip.total) << c.what;
            EXPECT_EQ(reports.back().openNodes, 0U) << c.what;
        }
    }
}

// While the branching goes on, some children wait for their turn: the reports of the better
// round trips found there count them, and the last report, at the end, counts none.
TEST(ProgressTest, OpenNodesAreCountedWhileBranching) {
    struct Case {
        const char* what;
        LegMatrix legs;
        SearchMethod method;
    };
    const Case cases[] = {
        {"plane, 1-tree", PlaneTowns(100, 12), SearchMethod::kBranchAndBound},
        {"one way, linear programme on twin towns", OneWayRoads(40, 20, 1000),
         SearchMethod::kBranchAndCut},
        {"one way, assignment", OneWayRoads(40, 20, 1000), SearchMethod::kBranchAndBound},
        {"one way, twin towns", OneWayRoads(40, 20, 1000), SearchMethod::kTwinTowns},
    };
    for (const Case& c : cases) {
        SearchControl control;
        control.method = c.method;
        std::uint64_t most = 0;
        std::uint64_t last = 0;
        control.onProgress = [&](const SearchProgress& progress) {
            last = progress.openNodes;
            if (progress.stage < SearchStage::kBranching || progress.nodes <= 1) return;
            most = std::max(most, progress.openNodes);
        };
        const RoundTrip trip = FindShortestRoundTrip(c.legs, control);
        ASSERT_TRUE(trip.found) << c.what;
        ASSERT_FALSE(trip.stopped) << c.what;
        EXPECT_GT(most, 0U) << c.what;
        EXPECT_EQ(last, 0U) << c.what;
    }
}

}  // namespace
}  // namespace salesman
