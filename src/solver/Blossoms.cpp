#include "Blossoms.h"

#include <algorithm>
#include <cstddef>

namespace salesman::detail {
namespace {

constexpr double kFractional = 0.05;  // x within this of 0 or 1 counts as whole
constexpr double kBroken = 1e-3;      // how far x must pass the limit

inline std::size_t Idx(int i) {
    return static_cast<std::size_t>(i);
}

// Groups of towns joined by roads with fractional x: the group number of every town.
std::vector<int> FractionalGroups(const std::vector<double>& x, int n, int& groups) {
    std::vector<int> group(Idx(n), -1);
    std::vector<int> stack;
    groups = 0;
    for (int start = 0; start < n; ++start) {
        if (group[Idx(start)] >= 0) continue;
        group[Idx(start)] = groups;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int u = stack.back();
            stack.pop_back();
            for (int v = 0; v < n; ++v) {
                const double xv = x[Idx(u) * Idx(n) + Idx(v)];
                if (group[Idx(v)] < 0 && xv > kFractional && xv < 1.0 - kFractional) {
                    group[Idx(v)] = groups;
                    stack.push_back(v);
                }
            }
        }
        ++groups;
    }
    return group;
}

}  // namespace

std::vector<Blossom> FindBrokenBlossoms(const std::vector<double>& x, int n) {
    int groups = 0;
    const std::vector<int> group = FractionalGroups(x, n, groups);
    std::vector<Blossom> found;
    std::vector<int> handle;
    std::vector<std::pair<double, std::pair<int, int>>> leaving;
    std::vector<char> used(Idx(n));
    for (int g = 0; g < groups; ++g) {
        handle.clear();
        for (int v = 0; v < n; ++v) {
            if (group[Idx(v)] == g) handle.push_back(v);
        }
        if (handle.size() < 3 || static_cast<int>(handle.size()) > n - 3) continue;
        leaving.clear();
        for (const int h : handle) {
            for (int o = 0; o < n; ++o) {
                const double xo = x[Idx(h) * Idx(n) + Idx(o)];
                if (group[Idx(o)] != g && xo >= 0.5) leaving.push_back({xo, {h, o}});
            }
        }
        std::sort(leaving.begin(), leaving.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fill(used.begin(), used.end(), 0);
        Blossom blossom;
        for (const auto& [xo, road] : leaving) {
            if (used[Idx(road.first)] != 0 || used[Idx(road.second)] != 0) continue;
            used[Idx(road.first)] = 1;
            used[Idx(road.second)] = 1;
            blossom.teeth.push_back(road);
        }
        if (blossom.teeth.size() % 2 == 0 && !blossom.teeth.empty()) blossom.teeth.pop_back();
        if (blossom.teeth.size() < 3) continue;
        blossom.handle = handle;
        std::sort(blossom.teeth.begin(), blossom.teeth.end());
        blossom.limit = static_cast<int>(handle.size() + (blossom.teeth.size() - 1) / 2);
        double left = 0.0;
        for (std::size_t a = 0; a < handle.size(); ++a) {
            for (std::size_t b = a + 1; b < handle.size(); ++b) {
                left += x[Idx(handle[a]) * Idx(n) + Idx(handle[b])];
            }
        }
        for (const auto& [h, o] : blossom.teeth) left += x[Idx(h) * Idx(n) + Idx(o)];
        if (left > blossom.limit + kBroken) found.push_back(std::move(blossom));
    }
    return found;
}

}  // namespace salesman::detail
