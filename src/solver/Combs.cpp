#include "Combs.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

#include "FlowNetwork.h"
#include "SearchCore.h"

namespace salesman::detail {
namespace {

constexpr double kFractional = 0.05;  // x within this of 0 or 1 counts as whole
constexpr double kBroken = 1e-3;      // how far x must pass the limit

// The roads with x above 0 by town, each town's in ascending order of their other end, so that
// every pass over them goes in the order of the matrix x.
struct Support : RoadsByTown {
    Support(const std::vector<SupportRoad>& roads, int n) {
        Build(roads, Idx(n));
        std::vector<std::pair<int, double>> ends;
        for (std::size_t v = 0; v < Idx(n); ++v) {
            ends.clear();
            for (std::size_t e = first[v]; e < first[v + 1]; ++e)
                ends.emplace_back(other[e], value[e]);
            std::sort(ends.begin(), ends.end(),
                      [](const auto& p, const auto& q) { return p.first < q.first; });
            for (std::size_t e = first[v]; e < first[v + 1]; ++e) {
                other[e] = ends[e - first[v]].first;
                value[e] = ends[e - first[v]].second;
            }
        }
    }
};

// Groups of towns joined by roads with fractional x: the group number of every town.
std::vector<int> FractionalGroups(const Support& support, int n, int& groups) {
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
            for (std::size_t e = support.first[Idx(u)]; e < support.first[Idx(u) + 1]; ++e) {
                const int v = support.other[e];
                const double xv = support.value[e];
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

// Sets the limit of a comb and tells whether x breaks it.
bool Broken(Comb& comb, const std::vector<double>& x, int n) {
    const auto k = static_cast<int>(comb.teeth.size());
    int limit = static_cast<int>(comb.handle.size()) - (k + 1) / 2;
    for (const std::vector<int>& tooth : comb.teeth) limit += static_cast<int>(tooth.size()) - 1;
    comb.limit = limit;
    double used = 0.0;
    ForEachCountedRoad(comb, [&](int a, int b) { used += x[Idx(a) * Idx(n) + Idx(b)]; });
    return used > limit + kBroken;
}

// A blossom among shrunk towns: its teeth as pairs (town in the handle, town outside), which may
// share towns.
struct ShrunkBlossom {
    std::vector<int> handle;
    std::vector<std::pair<int, int>> teeth;
};

// Blossoms of the towns 0..m-1 with roads y (m * m) whose cut capacity stays below 1 (see
// FindCombsByOddCuts).
std::vector<ShrunkBlossom> OddCutBlossoms(const std::vector<double>& y, int m) {
    std::vector<ShrunkBlossom> found;
    FlowNetwork network(m);
    std::vector<char> odd(Idx(m), 0);
    for (int a = 0; a < m; ++a) {
        for (int b = a + 1; b < m; ++b) {
            const double yab = std::clamp(y[Idx(a) * Idx(m) + Idx(b)], 0.0, 1.0);
            if (yab <= 0.0) continue;
            if (yab > 0.5) {
                odd[Idx(a)] ^= 1;
                odd[Idx(b)] ^= 1;
            }
            const double capacity = std::min(yab, 1.0 - yab);
            if (capacity > 0.0) network.AddRoad(a, b, capacity);
        }
    }
    if (std::find(odd.begin(), odd.end(), 1) == odd.end()) return found;
    // Gusfield: the towns after s that hung from t and fall on the side of s hang from s.
    std::vector<int> parent(Idx(m), 0);
    std::vector<char> side;
    std::set<std::vector<int>> seen;
    for (int s = 1; s < m; ++s) {
        const int t = parent[Idx(s)];
        const double capacity = network.MinCut(s, t, side);
        for (int v = s + 1; v < m; ++v) {
            if (side[Idx(v)] != 0 && parent[Idx(v)] == t) parent[Idx(v)] = s;
        }
        if (capacity >= 1.0 - kBroken) continue;
        int inside = 0;
        int odds = 0;
        for (int v = 0; v < m; ++v) {
            inside += side[Idx(v)];
            odds += side[Idx(v)] & odd[Idx(v)];
        }
        if (odds % 2 == 0 || inside < 2 || m - inside < 2) continue;
        const char mark = 2 * inside <= m ? 1 : 0;  // the smaller side is the handle
        std::vector<int> handle;
        for (int v = 0; v < m; ++v) {
            if (side[Idx(v)] == mark) handle.push_back(v);
        }
        if (!seen.insert(handle).second) continue;
        std::vector<std::pair<int, int>> teeth;
        for (const int h : handle) {
            for (int o = 0; o < m; ++o) {
                if (side[Idx(o)] != mark && y[Idx(h) * Idx(m) + Idx(o)] > 0.5) {
                    teeth.push_back({h, o});
                }
            }
        }
        if (teeth.size() >= 3) found.push_back({std::move(handle), std::move(teeth)});
    }
    return found;
}

// The paths of whole roads (x near 1), each as its list of towns in order; towns in none, or in
// a cycle of whole roads, are left out.
std::vector<std::vector<int>> WholePaths(const Support& support, int n) {
    std::vector<std::vector<int>> whole(Idx(n));
    for (int a = 0; a < n; ++a) {
        for (std::size_t e = support.first[Idx(a)]; e < support.first[Idx(a) + 1]; ++e) {
            if (support.value[e] >= 1.0 - kFractional) whole[Idx(a)].push_back(support.other[e]);
        }
    }
    std::vector<char> taken(Idx(n), 0);
    std::vector<std::vector<int>> paths;
    for (int start = 0; start < n; ++start) {
        if (taken[Idx(start)] != 0 || whole[Idx(start)].size() != 1) continue;
        std::vector<int> path{start};
        taken[Idx(start)] = 1;
        for (int previous = start, town = whole[Idx(start)][0];
             town >= 0 && taken[Idx(town)] == 0;) {
            taken[Idx(town)] = 1;
            path.push_back(town);
            int next = -1;
            if (whole[Idx(town)].size() == 2) {
                next = whole[Idx(town)][0] == previous ? whole[Idx(town)][1] : whole[Idx(town)][0];
            }
            previous = town;
            town = next;
        }
        if (path.size() > 1) paths.push_back(std::move(path));
    }
    return paths;
}

// Combs of x through the odd cuts among groups of towns taken as single towns (every town not
// in a group alone).
std::vector<Comb> CombsOfGroups(const std::vector<double>& x, const Support& support, int n,
                                std::vector<std::vector<int>> members) {
    std::vector<Comb> found;
    std::vector<int> of(Idx(n), -1);
    for (std::size_t g = 0; g < members.size(); ++g) {
        for (const int v : members[g]) of[Idx(v)] = static_cast<int>(g);
    }
    for (int v = 0; v < n; ++v) {
        if (of[Idx(v)] >= 0) continue;
        of[Idx(v)] = static_cast<int>(members.size());
        members.push_back({v});
    }
    for (std::vector<int>& group : members) std::sort(group.begin(), group.end());
    const auto m = static_cast<int>(members.size());
    if (m < 6) return found;
    std::vector<double> y(Idx(m) * Idx(m), 0.0);
    for (int a = 0; a < n; ++a) {
        for (std::size_t e = support.first[Idx(a)]; e < support.first[Idx(a) + 1]; ++e) {
            const int b = support.other[e];
            if (of[Idx(a)] != of[Idx(b)]) {
                y[Idx(of[Idx(a)]) * Idx(m) + Idx(of[Idx(b)])] += support.value[e];
            }
        }
    }
    std::vector<char> used(Idx(m));
    for (auto& [handle, pairs] : OddCutBlossoms(y, m)) {
        // Teeth of one town on each side may share a town; larger ones may not: the heaviest
        // disjoint ones stay, an odd number of them.
        std::sort(pairs.begin(), pairs.end(), [&](const auto& p, const auto& q) {
            return y[Idx(p.first) * Idx(m) + Idx(p.second)] >
                   y[Idx(q.first) * Idx(m) + Idx(q.second)];
        });
        std::fill(used.begin(), used.end(), 0);
        Comb comb;
        for (const auto& [h, o] : pairs) {
            const bool large = members[Idx(h)].size() > 1 || members[Idx(o)].size() > 1;
            if ((used[Idx(h)] != 0 || used[Idx(o)] != 0) &&
                (large || used[Idx(h)] == 2 || used[Idx(o)] == 2)) {
                continue;
            }
            used[Idx(h)] = used[Idx(o)] = large ? 2 : 1;
            std::vector<int> tooth = members[Idx(h)];
            tooth.insert(tooth.end(), members[Idx(o)].begin(), members[Idx(o)].end());
            std::sort(tooth.begin(), tooth.end());
            comb.teeth.push_back(std::move(tooth));
        }
        if (comb.teeth.size() % 2 == 0) comb.teeth.pop_back();
        if (comb.teeth.size() < 3) continue;
        for (const int h : handle) {
            comb.handle.insert(comb.handle.end(), members[Idx(h)].begin(), members[Idx(h)].end());
        }
        std::sort(comb.handle.begin(), comb.handle.end());
        if (comb.handle.size() < 3 || static_cast<int>(comb.handle.size()) > n - 3) continue;
        std::sort(comb.teeth.begin(), comb.teeth.end());
        if (Broken(comb, x, n)) found.push_back(std::move(comb));
    }
    return found;
}

}  // namespace

std::vector<SupportRoad> PositiveRoads(const std::vector<double>& x, int n) {
    std::vector<SupportRoad> roads;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const double xab = x[Idx(a) * Idx(n) + Idx(b)];
            if (xab > 0.0) roads.push_back({a, b, xab});
        }
    }
    return roads;
}

std::vector<Comb> FindCombsByOddCuts(const std::vector<double>& x,
                                     const std::vector<SupportRoad>& roads, int n) {
    if (n < 6) return {};
    const Support support(roads, n);
    return CombsOfGroups(x, support, n, WholePaths(support, n));
}

std::vector<Comb> FindBrokenBlossoms(const std::vector<double>& x,
                                     const std::vector<SupportRoad>& roads, int n) {
    const Support support(roads, n);
    int groups = 0;
    const std::vector<int> group = FractionalGroups(support, n, groups);
    std::vector<std::vector<int>> members(Idx(groups));
    for (int v = 0; v < n; ++v) members[Idx(group[Idx(v)])].push_back(v);
    std::vector<Comb> found;
    std::vector<std::pair<double, std::pair<int, int>>> leaving;
    std::vector<char> used(Idx(n));
    for (int g = 0; g < groups; ++g) {
        const std::vector<int>& handle = members[Idx(g)];
        if (handle.size() < 3 || static_cast<int>(handle.size()) > n - 3) continue;
        leaving.clear();
        for (const int h : handle) {
            for (std::size_t e = support.first[Idx(h)]; e < support.first[Idx(h) + 1]; ++e) {
                const int o = support.other[e];
                const double xo = support.value[e];
                if (group[Idx(o)] != g && xo >= 0.5) leaving.push_back({xo, {h, o}});
            }
        }
        std::sort(leaving.begin(), leaving.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fill(used.begin(), used.end(), 0);
        Comb blossom;
        for (const auto& [xo, road] : leaving) {
            if (used[Idx(road.first)] != 0 || used[Idx(road.second)] != 0) continue;
            used[Idx(road.first)] = 1;
            used[Idx(road.second)] = 1;
            blossom.teeth.push_back(
                {std::min(road.first, road.second), std::max(road.first, road.second)});
        }
        if (blossom.teeth.size() % 2 == 0 && !blossom.teeth.empty()) blossom.teeth.pop_back();
        if (blossom.teeth.size() < 3) continue;
        blossom.handle = handle;
        std::sort(blossom.teeth.begin(), blossom.teeth.end());
        if (Broken(blossom, x, n)) found.push_back(std::move(blossom));
    }
    return found;
}

}  // namespace salesman::detail
