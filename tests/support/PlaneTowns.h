#pragma once

// Tables the tests and the benchmarks share.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "RoundTrip.h"

namespace salesman::test_support {

// Towns at random points of a square of that side, road lengths their rounded distances.
inline LegMatrix PlaneTowns(int n, std::uint64_t seed, double side = 100000.0) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> coordinate(0.0, side);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        x[static_cast<std::size_t>(k)] = coordinate(random);
        y[static_cast<std::size_t>(k)] = coordinate(random);
    }
    LegMatrix legs(n);
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const double dx = x[static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(b)];
            const double dy = y[static_cast<std::size_t>(a)] - y[static_cast<std::size_t>(b)];
            legs.Set(a + 1, b + 1, static_cast<std::int32_t>(std::lround(std::hypot(dx, dy))));
        }
    }
    return legs;
}

}  // namespace salesman::test_support
