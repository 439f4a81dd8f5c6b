#pragma once

// A bound the tests and the benchmarks measure round trips against.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "HeldKarp.h"

namespace salesman::test_support {

// A lower bound of every round trip of a full symmetric table, written plainly apart from the
// search's own: the best 1-tree bound (a spanning tree of towns 1..n-1 and the two shortest
// roads of town 0) over a fixed series of town penalties moved towards degree two. It lies somewhat
// below the optimum, so the percent above it is an upper estimate of the percent above the optimum.
inline double PlainOneTreeBound(const detail::Costs& costs, double upper, int rounds) {
    const int n = costs.n;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    std::vector<double> pi(at(n), 0.0);
    std::vector<double> key(at(n));
    std::vector<int> from(at(n));
    std::vector<int> degree(at(n));
    std::vector<char> in(at(n));
    auto weight = [&](int a, int b) {
        return static_cast<double>(costs.At(a, b)) + pi[at(a)] + pi[at(b)];
    };
    double best = -1e300;
    for (int round = 0; round < rounds; ++round) {
        std::fill(in.begin(), in.end(), 0);
        std::fill(degree.begin(), degree.end(), 0);
        double value = 0.0;
        in[1] = 1;
        for (int j = 2; j < n; ++j) {
            key[at(j)] = weight(1, j);
            from[at(j)] = 1;
        }
        for (int step = 2; step < n; ++step) {
            int next = -1;
            for (int j = 2; j < n; ++j) {
                if (in[at(j)] == 0 && (next < 0 || key[at(j)] < key[at(next)])) next = j;
            }
            in[at(next)] = 1;
            value += key[at(next)];
            ++degree[at(next)];
            ++degree[at(from[at(next)])];
            for (int j = 2; j < n; ++j) {
                if (in[at(j)] == 0 && weight(next, j) < key[at(j)]) {
                    key[at(j)] = weight(next, j);
                    from[at(j)] = next;
                }
            }
        }
        int first = -1;
        int second = -1;
        for (int j = 1; j < n; ++j) {
            if (first < 0 || weight(0, j) < weight(0, first)) {
                second = first;
                first = j;
            } else if (second < 0 || weight(0, j) < weight(0, second)) {
                second = j;
            }
        }
        value += weight(0, first) + weight(0, second);
        degree[0] = 2;
        ++degree[at(first)];
        ++degree[at(second)];
        double norm = 0.0;
        for (int j = 0; j < n; ++j) {
            value -= 2.0 * pi[at(j)];
            norm += (degree[at(j)] - 2.0) * (degree[at(j)] - 2.0);
        }
        best = std::max(best, value);
        if (norm == 0.0) break;
        const double step = (upper - value) / norm * (1.0 - static_cast<double>(round) / rounds);
        for (int j = 0; j < n; ++j) pi[at(j)] += step * (degree[at(j)] - 2.0);
    }
    return best;
}

}  // namespace salesman::test_support
