#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace salesman::detail {

// A road of the support graph: the value x of the road between towns a and b in the linear
// programme's solution.
struct SupportRoad {
    int a = 0;
    int b = 0;
    double x = 0.0;
};

// The roads of a support by town, in one array: those of town v are first[v] to first[v + 1],
// each town's in the order of the list, every road in the lists of both its towns. Built again
// for each support in the room of the last.
struct RoadsByTown {
    std::vector<std::size_t> first;
    std::vector<int> other;
    std::vector<double> value;

    // The roads of towns 0 to n - 1.
    void Build(const std::vector<SupportRoad>& roads, std::size_t n);

private:
    std::vector<std::size_t> fill_;
};

// Town sets S (as a mark per town, S never holding town 0) whose subtour inequality
// x(delta(S)) >= 2 the solution violates by more than the tolerance: every connected component
// of the support graph but town 0's when it falls apart, otherwise the minimum cuts between
// town 0 and every other town, found by augmenting paths that stop as soon as the flow
// reaches 2. Exact: when none is returned, no subtour inequality is violated by more than the
// tolerance. At most `most` sets; poll(work) is called as the work goes and ends the search
// when it returns true.
std::vector<std::vector<char>> ViolatedSubtours(int n, const std::vector<SupportRoad>& roads,
                                                double tolerance, std::size_t most,
                                                const std::function<bool(std::uint64_t)>& poll);

}  // namespace salesman::detail
