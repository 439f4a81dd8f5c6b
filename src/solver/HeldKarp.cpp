#include "HeldKarp.h"

#include <algorithm>
#include <memory>

namespace salesman::detail {

TourResult HeldKarpSearch(const Costs& costs, SearchContext& context) {
    TourResult result;
    const int n = costs.n;
    const int m = n - 1;  // towns 1..n-1 are bits 0..m-1
    const std::size_t full = (std::size_t{1} << m) - 1;
    const auto width = static_cast<std::size_t>(m);
    // rest[mask * m + j - 1]: the cheapest way from town j, with the towns of mask visited
    // (j among them), through the others and back to town 0; kInf when there is none. Only the
    // entries with j in mask are ever read, and each is written first, so the table starts
    // unfilled: filling its 80 MB at 20 towns took a fifth of a second that no stop could cut
    // short.
    const auto rest = std::make_unique_for_overwrite<std::int64_t[]>((full + 1) * width);
    for (int j = 1; j < n; ++j) {
        rest[full * width + static_cast<std::size_t>(j - 1)] = costs.At(j, 0);
    }
    for (std::size_t mask = full; mask-- > 1;) {
        if ((mask & 0x3ff) == 0) {
            if (context.Stopped()) {
                result.stopped = true;
                return result;
            }
            context.Tick();
        }
        std::int64_t* row = &rest[mask * width];
        for (int j = 1; j < n; ++j) {
            if ((mask & (std::size_t{1} << (j - 1))) == 0) continue;
            std::int64_t best = kInf;
            for (int k = 1; k < n; ++k) {
                const std::size_t bit = std::size_t{1} << (k - 1);
                if ((mask & bit) != 0) continue;
                const std::int64_t leg = costs.At(j, k);
                if (leg >= kInf) continue;
                const std::int64_t after =
                    rest[(mask | bit) * width + static_cast<std::size_t>(k - 1)];
                if (after >= kInf) continue;
                best = std::min(best, leg + after);
            }
            row[j - 1] = best;
        }
    }
    context.CountNode();
    // The optimum, then the first town at each step that still reaches it.
    std::int64_t optimum = kInf;
    for (int j = 1; j < n; ++j) {
        const std::int64_t after =
            rest[(std::size_t{1} << (j - 1)) * width + static_cast<std::size_t>(j - 1)];
        if (costs.At(0, j) < kInf && after < kInf)
            optimum = std::min(optimum, costs.At(0, j) + after);
    }
    if (optimum >= kInf) return result;
    result.found = true;
    result.total = optimum;
    result.tour.push_back(0);
    std::size_t mask = 0;
    int last = 0;
    std::int64_t remaining = optimum;
    for (int step = 1; step < n; ++step) {
        for (int k = 1; k < n; ++k) {
            const std::size_t bit = std::size_t{1} << (k - 1);
            if ((mask & bit) != 0 || costs.At(last, k) >= kInf) continue;
            const std::int64_t after = rest[(mask | bit) * width + static_cast<std::size_t>(k - 1)];
            if (after < kInf && costs.At(last, k) + after == remaining) {
                remaining -= costs.At(last, k);
                mask |= bit;
                last = k;
                result.tour.push_back(k);
                break;
            }
        }
    }
    return result;
}

}  // namespace salesman::detail
