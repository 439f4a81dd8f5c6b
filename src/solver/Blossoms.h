#pragma once

#include <utility>
#include <vector>

namespace salesman::detail {

// A blossom inequality of symmetric round trips: a handle H of towns and an odd number t >= 3 of
// teeth, roads h-o with h in H and o outside, no two sharing a town. Every round trip uses at
// most |H| + (t - 1) / 2 of the roads inside H and the teeth together (it enters and leaves H an
// even number of times).
struct Blossom {
    std::vector<int> handle;                 // ascending
    std::vector<std::pair<int, int>> teeth;  // (town in H, town outside), ascending
    int limit = 0;                           // |H| + (t - 1) / 2
};

// Blossoms that the fractional roads x (n * n, symmetric, each in [0, 1]) break: every handle is
// a group of towns joined by roads with fractional x, its teeth the heaviest disjoint roads that
// leave it with x of one half or more.
std::vector<Blossom> FindBrokenBlossoms(const std::vector<double>& x, int n);

}  // namespace salesman::detail
