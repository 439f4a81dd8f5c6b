/*
 * Looks for comb inequalities that a fractional solution breaks, given as roads with weights x.
 * ViolatedBlossoms works on a graph of n towns: it takes minimum cuts between pairs of towns, and
 * BestBlossom turns each cheap cut into a handle with two-town teeth. The other two functions run
 * that same search on a smaller graph. ViolatedCombsOfWholePaths groups the towns joined by roads
 * of weight about 1, and ViolatedCombsOfGroups merges each group into one node, calls
 * ViolatedBlossoms and expands the blossoms back into combs over the real towns.
 */
#include "Blossoms.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <utility>

#include "FlowNetwork.h"
#include "SearchCore.h"

namespace salesman::detail {
namespace {

constexpr double kEpsilon = 1e-9;

// One candidate is reused for all cuts: BestBlossom writes to it only on success, so after a false
// return it still holds the previous blossom and must not be read.
struct Found {
    double value;  // the left side of the blossom, below 1 when violated
    Comb blossom;
};

// The best blossom with the marked towns on one side: F holds the roads leaving it with x above
// a half, and when that makes an even number, the road whose x is nearest a half changes
// sides. Its value, or none when F would hold fewer than three roads.
bool BestBlossom(int n, const std::vector<SupportRoad>& roads, const std::vector<char>& side,
                 Found& found) {
    double value = 0.0;
    std::vector<std::size_t> teeth;
    std::size_t flip = roads.size();
    double flipCost = 1.0;  // a road outside the support would cost as much
    for (std::size_t r = 0; r < roads.size(); ++r) {
        const SupportRoad& road = roads[r];
        if (side[Idx(road.a)] == side[Idx(road.b)]) continue;
        // Sums over merged groups can exceed 1, and unclamped they would make 1 - x negative.
        const double x = std::clamp(road.x, 0.0, 1.0);
        if (x > 0.5) {
            value += 1.0 - x;
            teeth.push_back(r);
        } else {
            value += x;
        }
        // The strict comparison means that a road at exactly 0 or 1 is never picked to change
        // sides.
        if (std::fabs(1.0 - 2.0 * x) < flipCost) {
            flipCost = std::fabs(1.0 - 2.0 * x);
            flip = r;
        }
    }
    if (teeth.size() % 2 == 0) {
        // With crossing roads at 0.9, 0.9 and 0.4, two teeth cost 0.1 + 0.1 + 0.4 = 0.6. The 0.4
        // road is nearest a half and adds 0.2 by becoming the third tooth, which gives 0.8, still
        // below 1.
        value += flipCost;
        if (flip == roads.size()) return false;
        const auto at = std::find(teeth.begin(), teeth.end(), flip);
        if (at == teeth.end()) {
            teeth.push_back(flip);
        } else {
            teeth.erase(at);
        }
    }
    if (teeth.size() < 3) return false;
    const auto inside = std::count(side.begin(), side.end(), 1);
    // Both sides have the same crossing roads and so the same value; the smaller one keeps the
    // handle short, and a tie goes to the marked side.
    const char mark = 2 * inside <= n ? 1 : 0;  // the smaller side is the handle
    Comb& blossom = found.blossom;
    blossom.handle.clear();
    for (int v = 0; v < n; ++v) {
        if (side[Idx(v)] == mark) blossom.handle.push_back(v);
    }
    blossom.teeth.clear();
    for (const std::size_t r : teeth) {
        blossom.teeth.push_back(
            {std::min(roads[r].a, roads[r].b), std::max(roads[r].a, roads[r].b)});
    }
    // Handle and teeth are kept in ascending order so that the same blossom reached from two cuts
    // compares equal in the caller's set.
    std::sort(blossom.teeth.begin(), blossom.teeth.end());
    const auto k = static_cast<int>(blossom.teeth.size());
    blossom.limit = static_cast<int>(blossom.handle.size()) + (k - 1) / 2;
    found.value = value;
    return true;
}

}  // namespace

std::vector<Comb> ViolatedBlossoms(int n, const std::vector<SupportRoad>& roads, double tolerance,
                                   std::size_t most,
                                   const std::function<bool(std::uint64_t)>& poll) {
    std::vector<Comb> blossoms;
    // Three disjoint teeth, each with one town inside the handle and one outside, need six towns.
    if (n < 6 || most == 0) return blossoms;
    // The blossom's own form is twice the comb's: a comb broken by tolerance has a value below
    // 1 - 2 tolerance.
    const double below = 1.0 - 2.0 * tolerance;
    FlowNetwork network(n);
    for (const SupportRoad& road : roads) {
        const double x = std::clamp(road.x, 0.0, 1.0);
        // A crossing road costs x outside F and 1 - x inside it, so the smaller of the two is its
        // least cost. Roads near 0 or 1 cost nothing to cut and are left out of the network.
        const double capacity = std::min(x, 1.0 - x);
        if (capacity > kEpsilon) network.AddRoad(road.a, road.b, capacity);
    }
    std::vector<Found> found;
    std::set<Comb> seen;
    std::vector<int> parent(Idx(n), 0);
    std::vector<char> side;
    Found candidate{0.0, {}};
    for (int s = 1; s < n; ++s) {
        // A stop requested by poll ends only the cuts; the blossoms found so far are still sorted
        // and returned.
        if (poll(network.Arcs() + Idx(n))) break;
        // Gusfield: the towns after s that hung from t and fall on the side of s hang from s.
        const int t = parent[Idx(s)];
        const double capacity = network.MinCut(s, t, side);
        for (int v = s + 1; v < n; ++v) {
            if (side[Idx(v)] != 0 && parent[Idx(v)] == t) parent[Idx(v)] = s;
        }
        // Whatever F the cut takes costs at least its capacity.
        if (capacity >= below) continue;
        if (!BestBlossom(n, roads, side, candidate) || candidate.value >= below) continue;
        if (!seen.insert(candidate.blossom).second) continue;
        found.push_back(candidate);
    }
    // The smallest value is the largest violation, so the cut at most keeps the strongest
    // blossoms.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& p, const Found& q) { return p.value < q.value; });
    for (std::size_t k = 0; k < found.size() && k < most; ++k) {
        blossoms.push_back(std::move(found[k].blossom));
    }
    return blossoms;
}

// A path of s whole roads' towns can stand in for a single town: when the roads at each town sum
// to 2, four towns in a path have 8 - 2 * 3 = 2 left for roads that leave it.
std::vector<Comb> ViolatedCombsOfWholePaths(int n, const std::vector<SupportRoad>& roads,
                                            double tolerance, std::size_t most,
                                            const std::function<bool(std::uint64_t)>& poll) {
    constexpr double kWhole = 1e-6;
    std::vector<int> parent(Idx(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int v) {
        while (parent[Idx(v)] != v) v = parent[Idx(v)] = parent[Idx(parent[Idx(v)])];
        return v;
    };
    std::vector<int> wholeDegree(Idx(n), 0);
    std::vector<int> wholeRoads(Idx(n), 0);  // per group root, after the joins
    for (const SupportRoad& road : roads) {
        if (road.x < 1.0 - kWhole) continue;
        ++wholeDegree[Idx(road.a)];
        ++wholeDegree[Idx(road.b)];
        parent[Idx(find(road.a))] = find(road.b);
    }
    // Only paths shrink: a group with a cycle of whole roads, or a town with more than two of
    // them, stays as separate towns.
    std::vector<int> size(Idx(n), 0);
    for (int v = 0; v < n; ++v) ++size[Idx(find(v))];
    // Counted in a second pass because roots still change while groups are being joined.
    for (const SupportRoad& road : roads) {
        if (road.x >= 1.0 - kWhole) ++wholeRoads[Idx(find(road.a))];
    }
    std::vector<char> keep(Idx(n), 1);
    for (int v = 0; v < n; ++v) {
        if (wholeDegree[Idx(v)] > 2) keep[Idx(find(v))] = 0;
    }
    std::vector<int> group(Idx(n), -1);
    std::vector<std::vector<int>> members;
    std::vector<int> groupOfRoot(Idx(n), -1);
    for (int v = 0; v < n; ++v) {
        const int root = find(v);
        // A connected group with one road fewer than its towns has no cycle, and with no town
        // above two whole roads it is a path: four towns need three roads, while a ring has four.
        // A lone town passes with zero roads.
        const bool path = keep[Idx(root)] != 0 && wholeRoads[Idx(root)] == size[Idx(root)] - 1;
        if (path && groupOfRoot[Idx(root)] >= 0) {
            group[Idx(v)] = groupOfRoot[Idx(root)];
        } else {
            group[Idx(v)] = static_cast<int>(members.size());
            members.emplace_back();
            if (path) groupOfRoot[Idx(root)] = group[Idx(v)];
        }
        members[Idx(group[Idx(v)])].push_back(v);
    }
    return ViolatedCombsOfGroups(n, roads, members, tolerance, most, poll);
}

std::vector<Comb> ViolatedCombsOfGroups(int n, const std::vector<SupportRoad>& roads,
                                        const std::vector<std::vector<int>>& members,
                                        double tolerance, std::size_t most,
                                        const std::function<bool(std::uint64_t)>& poll) {
    const auto m = static_cast<int>(members.size());
    // With as many groups as towns nothing was merged, and the search would only repeat
    // ViolatedBlossoms on the towns.
    if (m == n || m < 6) return {};
    // The groups must cover both ends of every road, since a town left at -1 would be passed on as
    // a node number.
    std::vector<int> group(Idx(n), -1);
    for (int g = 0; g < m; ++g) {
        for (const int v : members[Idx(g)]) group[Idx(v)] = g;
    }
    std::map<std::pair<int, int>, double> between;
    for (const SupportRoad& road : roads) {
        const int p = group[Idx(road.a)];
        const int q = group[Idx(road.b)];
        // Parallel roads between two groups become one road with their summed weight.
        if (p != q) between[{std::min(p, q), std::max(p, q)}] += road.x;
    }
    std::vector<SupportRoad> shrunk;
    shrunk.reserve(between.size());
    for (const auto& [ends, x] : between) shrunk.push_back({ends.first, ends.second, x});
    std::vector<Comb> combs;
    std::vector<int> uses(Idx(m));
    for (const Comb& blossom : ViolatedBlossoms(m, shrunk, tolerance, most, poll)) {
        std::fill(uses.begin(), uses.end(), 0);
        for (const std::vector<int>& tooth : blossom.teeth) {
            for (const int p : tooth) ++uses[Idx(p)];
        }
        // Two-town teeth may share a town, as the blossom bound needs only x at most 1 on each
        // tooth. Once a tooth grows beyond two towns the comb bound relies on disjoint teeth, so
        // such a blossom is dropped. It is not replaced, so fewer than most combs may come back.
        bool shared = false;
        for (const std::vector<int>& tooth : blossom.teeth) {
            const bool large = members[Idx(tooth[0])].size() + members[Idx(tooth[1])].size() > 2;
            if (large && (uses[Idx(tooth[0])] > 1 || uses[Idx(tooth[1])] > 1)) shared = true;
        }
        if (shared) continue;
        Comb comb;
        for (const int p : blossom.handle) {
            comb.handle.insert(comb.handle.end(), members[Idx(p)].begin(), members[Idx(p)].end());
        }
        std::sort(comb.handle.begin(), comb.handle.end());
        int limit = static_cast<int>(comb.handle.size());
        for (const std::vector<int>& pair : blossom.teeth) {
            std::vector<int> tooth = members[Idx(pair[0])];
            tooth.insert(tooth.end(), members[Idx(pair[1])].begin(), members[Idx(pair[1])].end());
            std::sort(tooth.begin(), tooth.end());
            limit += static_cast<int>(tooth.size()) - 1;
            comb.teeth.push_back(std::move(tooth));
        }
        std::sort(comb.teeth.begin(), comb.teeth.end());
        // The limit is the handle size plus each tooth's size less one, minus (k + 1) / 2 for k
        // teeth. A handle of 5 with teeth of 2, 2 and 4 towns gives 5 + 1 + 1 + 3 - 2 = 8. With
        // only two-town teeth this equals the limit set in BestBlossom.
        comb.limit = limit - static_cast<int>(comb.teeth.size() + 1) / 2;
        combs.push_back(std::move(comb));
    }
    return combs;
}

}  // namespace salesman::detail
