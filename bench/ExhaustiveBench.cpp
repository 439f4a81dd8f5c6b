// The reference search on full random tables: every road present, so it walks all n! routes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "ExhaustiveSearch.h"

namespace {

salesman::LegMatrix FullRandomTable(int n) {
    // The seed depends on n alone, so repeated runs with the same standard library time the same
    // table for a given size.
    std::mt19937 random(12345U + static_cast<unsigned>(n));
    std::uniform_int_distribution<std::int32_t> length(1, 1000);
    salesman::LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        // The diagonal is set to 0 without drawing a number, so the generator advances only for
        // real roads.
        for (int b = 1; b <= n; ++b) legs.Set(a, b, a == b ? 0 : length(random));
    }
    return legs;
}

void BM_ExhaustiveSearchFullTable(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const salesman::LegMatrix legs = FullRandomTable(n);
    std::int64_t total = 0;
    for (auto _ : state) {
        const salesman::RoundTrip trip = salesman::ExhaustiveSearch(legs);
        total = trip.total;
        benchmark::DoNotOptimize(total);
    }
    // n! is built as a double: 40320 routes for 8 towns, 39916800 for 11. The rate counter
    // multiplies it by the iteration count and divides by the elapsed time.
    double routes = 1;
    for (int k = 2; k <= n; ++k) routes *= k;
    state.counters["total"] = static_cast<double>(total);
    state.counters["routes/s"] =
        benchmark::Counter(routes, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExhaustiveSearchFullTable)->DenseRange(8, 11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
