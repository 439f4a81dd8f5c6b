#include "InOrderWalk.h"

namespace salesman::detail {

TourResult WalkInOrder(const Costs& costs, BranchAndBound& search, SearchContext& context,
                       std::int64_t optimum, std::vector<int> tour) {
    const int n = costs.n;
    std::vector<char> used(Idx(n), 0);
    used[0] = 1;
    int fixes = 0;
    bool stopped = false;
    for (int k = 1; k < n && !stopped; ++k) {
        if (context.Stopped()) {
            stopped = true;
            break;
        }
        const int last = tour[Idx(k - 1)];
        const int known = tour[Idx(k)];
        for (int c = 1; c < n; ++c) {
            if (used[Idx(c)] != 0 || !costs.Road(last, c)) continue;
            if (c == known) {
                search.Fix(last, c);
                ++fixes;
                break;
            }
            if (search.BoundWith(last, c) > optimum) continue;
            if (!search.Fix(last, c) || search.Bound() > optimum) {
                search.Unfix();
                continue;
            }
            const TourResult found = search.Search(optimum, true);
            if (found.stopped) {
                stopped = true;
                ++fixes;
                break;
            }
            if (found.found) {
                tour = found.tour;
                ++fixes;
                break;
            }
            search.Unfix();
        }
        used[Idx(tour[Idx(k)])] = 1;
    }
    for (; fixes > 0; --fixes) search.Unfix();
    TourResult result;
    result.stopped = stopped;
    result.found = !stopped;
    result.total = optimum;
    result.tour = std::move(tour);
    return result;
}

}  // namespace salesman::detail
