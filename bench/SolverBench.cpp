// The reference enumeration and the fast search side by side on full random tables of 9 to 12
// towns (asymmetric, lengths 1..1000, fixed seeds), with the ratio of their times; both answers
// must agree. With --large N [COUNT], the fast search alone on COUNT full random asymmetric
// tables of N towns with lengths 0..1,000,000.
//
//   SolverBench                 reference vs fast, 9..12 towns
//   SolverBench --large 1000 3  three 1000-town tables

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "ExhaustiveSearch.h"
#include "FastSearch.h"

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

int Large(int n, int count) {
    std::printf("%5s %6s %12s %10s %12s\n", "towns", "table", "total", "seconds", "nodes");
    for (int t = 0; t < count; ++t) {
        const salesman::LegMatrix legs =
            RandomTable(n, 1000000, static_cast<std::uint64_t>(77 + t));
        salesman::SearchControl control;
        salesman::RoundTrip trip;
        const double s = Seconds([&] { trip = salesman::FindShortestRoundTrip(legs, control); });
        std::printf("%5d %6d %12lld %10.2f %12llu%s\n", n, t + 1,
                    static_cast<long long>(trip.total), s,
                    static_cast<unsigned long long>(control.nodes), trip.stopped ? " stopped" : "");
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--large") == 0) {
        return Large(std::atoi(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 1);
    }
    return SideBySide();
}
