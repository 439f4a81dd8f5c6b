// The reference enumeration and the fast search side by side on full random tables of 9 to 12
// towns (asymmetric, lengths 1..1000, fixed seeds), with the ratio of their times; both answers
// must agree. With --large N [COUNT], the fast search alone on COUNT full random asymmetric
// tables of N towns with lengths 0..1,000,000. With --plane N [COUNT [SECONDS [SEED]]], the fast
// search alone on COUNT symmetric tables of N random points in a square of side 1,000,000, each
// road the rounded straight distance, stopped after SECONDS (600 unless given). The tables' seeds
// run from SEED (77 unless given).
//
//   SolverBench                         reference vs fast, 9..12 towns
//   SolverBench --large 1000 3          three 1000-town tables
//   SolverBench --plane 1000 1          one 1000-town table of points in the plane
//   SolverBench --plane 1000 1 600 78   the next one

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "ExhaustiveSearch.h"
#include "FastSearch.h"
#include "PlaneTowns.h"

namespace {

salesman::LegMatrix RandomTable(int n, std::int32_t high, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int32_t> length(high >= 1000000 ? 0 : 1, high);
    salesman::LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) legs.Set(a, b, a == b ? 0 : length(random));
    }
    return legs;
}

salesman::LegMatrix PlaneTable(int n, std::uint64_t seed) {
    return salesman::test_support::PlaneTowns(n, seed, 1000000.0);
}

template <typename F>
double Seconds(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int SideBySide() {
    std::printf("%5s %6s %14s %14s %14s %6s\n", "towns", "table", "reference s", "fast s", "ratio",
                "same");
    bool allSame = true;
    for (int n = 9; n <= 12; ++n) {
        const int tables = n <= 10 ? 3 : 1;
        for (int t = 0; t < tables; ++t) {
            const salesman::LegMatrix legs =
                RandomTable(n, 1000, static_cast<std::uint64_t>(n * 100 + t));
            salesman::RoundTrip reference;
            salesman::RoundTrip fast;
            const double slow = Seconds([&] { reference = salesman::ExhaustiveSearch(legs); });
            // The fast search is timed over many runs for a steady figure.
            const int repeats = 200;
            const double quick = Seconds([&] {
                                     for (int r = 0; r < repeats; ++r) {
                                         fast = salesman::FindShortestRoundTrip(legs);
                                     }
                                 }) /
                                 repeats;
            const bool same = reference == fast;
            allSame = allSame && same;
            std::printf("%5d %6d %14.6f %14.9f %14.0f %6s\n", n, t + 1, slow, quick, slow / quick,
                        same ? "yes" : "NO");
            std::fflush(stdout);
        }
    }
    return allSame ? 0 : 1;
}

// The seed of the first table of --large and --plane.
constexpr std::uint64_t kFirstSeed = 77;

// The fast search alone on count tables made by table(n, seed), each stopped after seconds.
template <typename MakeTable>
int Alone(int n, int count, double seconds, MakeTable table, std::uint64_t firstSeed = kFirstSeed) {
    std::printf("%5s %6s %12s %12s %10s %12s\n", "towns", "table", "total", "bound", "seconds",
                "nodes");
    for (int t = 0; t < count; ++t) {
        const salesman::LegMatrix legs = table(n, firstSeed + static_cast<std::uint64_t>(t));
        salesman::SearchControl control;
        control.timeLimitSeconds = seconds;
        salesman::RoundTrip trip;
        const double s = Seconds([&] { trip = salesman::FindShortestRoundTrip(legs, control); });
        // The bound is the best proven while the search ran: below the total when it stopped.
        const long long bound =
            control.boundKnown ? static_cast<long long>(control.lowerBound) : -1;
        std::printf("%5d %6d %12lld %12lld %10.2f %12llu%s\n", n, t + 1,
                    static_cast<long long>(trip.total), bound, s,
                    static_cast<unsigned long long>(control.nodes), trip.stopped ? " stopped" : "");
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc >= 4 ? std::atoi(argv[3]) : 1;
    if (argc >= 3 && std::strcmp(argv[1], "--large") == 0) {
        return Alone(std::atoi(argv[2]), count, 0.0,
                     [](int n, std::uint64_t seed) { return RandomTable(n, 1000000, seed); });
    }
    if (argc >= 3 && std::strcmp(argv[1], "--plane") == 0) {
        const double seconds = argc >= 5 ? std::atof(argv[4]) : 600.0;
        const std::uint64_t seed = argc >= 6 ? std::strtoull(argv[5], nullptr, 10) : kFirstSeed;
        return Alone(std::atoi(argv[2]), count, seconds, PlaneTable, seed);
    }
    return SideBySide();
}
