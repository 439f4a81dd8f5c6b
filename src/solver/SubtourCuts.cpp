#include "SubtourCuts.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <tuple>

namespace salesman::detail {
namespace {

constexpr double kSupportTolerance = 1e-9;

// The support graph as arcs in pairs: arc k and arc k ^ 1 are the two directions of one road,
// each with the road's value as capacity.
struct Network {
    std::vector<int> head;  // town the arc enters
    std::vector<double> capacity;
    std::vector<std::vector<int>> out;  // arcs leaving each town
};

Network MakeNetwork(int n, const std::vector<SupportRoad>& roads) {
    Network net;
    net.out.resize(static_cast<std::size_t>(n));
    for (const SupportRoad& road : roads) {
        if (road.x <= kSupportTolerance) continue;
        net.out[static_cast<std::size_t>(road.a)].push_back(static_cast<int>(net.head.size()));
        net.head.push_back(road.b);
        net.capacity.push_back(road.x);
        net.out[static_cast<std::size_t>(road.b)].push_back(static_cast<int>(net.head.size()));
        net.head.push_back(road.a);
        net.capacity.push_back(road.x);
    }
    return net;
}

// Component number of every town.
std::vector<int> Components(int n, const Network& net, int& count) {
    std::vector<int> component(static_cast<std::size_t>(n), -1);
    count = 0;
    std::vector<int> stack;
    for (int s = 0; s < n; ++s) {
        if (component[static_cast<std::size_t>(s)] >= 0) continue;
        component[static_cast<std::size_t>(s)] = count;
        stack.push_back(s);
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            for (const int arc : net.out[static_cast<std::size_t>(t)]) {
                const int u = net.head[static_cast<std::size_t>(arc)];
                if (component[static_cast<std::size_t>(u)] >= 0) continue;
                component[static_cast<std::size_t>(u)] = count;
                stack.push_back(u);
            }
        }
        ++count;
    }
    return component;
}

// Town sets (never holding town 0) whose cut falls short of the target: a maximum flow from
// town 0 to every other town, stopped once it reaches the target.
std::vector<std::vector<char>> MinimumCuts(int n, const Network& net, double tolerance,
                                           std::size_t most,
                                           const std::function<bool(std::uint64_t)>& poll) {
    // The least cut separating town 0 from some town t is the least cut of all, so a maximum
    // flow from 0 to every t finds every violated set, up to equal ones.
    std::vector<std::vector<char>> sets;
    const double target = 2.0 - tolerance;
    std::set<std::vector<char>> seen;
    std::vector<double> residual;
    std::vector<int> parentArc(static_cast<std::size_t>(n));
    std::vector<int> queue;
    queue.reserve(static_cast<std::size_t>(n));
    const auto arcs = static_cast<std::uint64_t>(net.head.size());
    for (int t = 1; t < n && sets.size() < most; ++t) {
        residual = net.capacity;
        double flow = 0.0;
        // Capacity scaling: paths of wide residuals first, so that a support full of tiny
        // values does not make for many tiny augmentations.
        double delta = 0.5;
        while (true) {
            if (poll(arcs + 1)) return sets;
            std::fill(parentArc.begin(), parentArc.end(), -1);
            queue.assign(1, 0);
            parentArc[0] = -2;
            for (std::size_t k = 0;
                 k < queue.size() && parentArc[static_cast<std::size_t>(t)] == -1; ++k) {
                const int u = queue[k];
                for (const int arc : net.out[static_cast<std::size_t>(u)]) {
                    const int v = net.head[static_cast<std::size_t>(arc)];
                    if (parentArc[static_cast<std::size_t>(v)] != -1 ||
                        residual[static_cast<std::size_t>(arc)] <= delta)
                        continue;
                    parentArc[static_cast<std::size_t>(v)] = arc;
                    queue.push_back(v);
                }
            }
            if (parentArc[static_cast<std::size_t>(t)] == -1) {
                if (delta <= kSupportTolerance) break;
                delta = std::max(delta / 8.0, kSupportTolerance);
                continue;
            }
            double push = target - flow + 1.0;  // no need to find more than the target
            for (int v = t; v != 0;) {
                const int arc = parentArc[static_cast<std::size_t>(v)];
                push = std::min(push, residual[static_cast<std::size_t>(arc)]);
                v = net.head[static_cast<std::size_t>(arc ^ 1)];
            }
            for (int v = t; v != 0;) {
                const int arc = parentArc[static_cast<std::size_t>(v)];
                residual[static_cast<std::size_t>(arc)] -= push;
                residual[static_cast<std::size_t>(arc ^ 1)] += push;
                v = net.head[static_cast<std::size_t>(arc ^ 1)];
            }
            flow += push;
            if (flow >= target) break;
        }
        if (flow >= target) continue;
        // The towns that town 0 still reaches form one side of a least cut; the set is the
        // other side, which holds t.
        std::vector<char> set(static_cast<std::size_t>(n), 1);
        for (int v = 0; v < n; ++v) {
            if (parentArc[static_cast<std::size_t>(v)] != -1) set[static_cast<std::size_t>(v)] = 0;
        }
        if (seen.insert(set).second) sets.push_back(std::move(set));
    }
    return sets;
}

}  // namespace

std::vector<std::vector<char>> ViolatedSubtours(int n, const std::vector<SupportRoad>& roads,
                                                double tolerance, std::size_t most,
                                                const std::function<bool(std::uint64_t)>& poll) {
    std::vector<std::vector<char>> sets;
    if (n < 3) return sets;
    const Network net = MakeNetwork(n, roads);
    int count = 0;
    const std::vector<int> component = Components(n, net, count);
    if (count > 1) {
        for (int c = 0; c < count && sets.size() < most; ++c) {
            if (c == component[0]) continue;
            std::vector<char> set(static_cast<std::size_t>(n), 0);
            for (int t = 0; t < n; ++t)
                set[static_cast<std::size_t>(t)] =
                    component[static_cast<std::size_t>(t)] == c ? 1 : 0;
            sets.push_back(std::move(set));
        }
        return sets;
    }
    // Connected. Two groups of towns U and V that some least cut never separates shrink into
    // one, again and again: when 2 x(U : V) >= x(delta(V)), adding V to a set S that holds U
    // but not V changes x(delta(S)) by x(delta(V)) - 2 x(V : S) <= 0 (and the same with U
    // and V swapped), unless S and V make up every town, which only matters when V's own cut
    // is violated. Roads at 1 between single towns are the first case; on a solution close to
    // a round trip few groups are left for the flows.
    std::vector<int> root(static_cast<std::size_t>(n));
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int v) {
        while (root[static_cast<std::size_t>(v)] != v) {
            v = root[static_cast<std::size_t>(v)] =
                root[static_cast<std::size_t>(root[static_cast<std::size_t>(v)])];
        }
        return v;
    };
    std::vector<double> boundary(static_cast<std::size_t>(n), 0.0);  // x(delta(group))
    for (const SupportRoad& road : roads) {
        boundary[static_cast<std::size_t>(road.a)] += road.x;
        boundary[static_cast<std::size_t>(road.b)] += road.x;
    }
    std::vector<std::tuple<int, int, double>> joins;
    std::vector<char> touched(static_cast<std::size_t>(n));
    for (bool merged = true; merged;) {
        merged = false;
        joins.clear();
        for (const SupportRoad& road : roads) {
            const int a = find(road.a);
            const int b = find(road.b);
            if (a != b) joins.emplace_back(std::min(a, b), std::max(a, b), road.x);
        }
        std::sort(joins.begin(), joins.end());
        std::fill(touched.begin(), touched.end(), 0);
        for (std::size_t k = 0; k < joins.size();) {
            const int a = std::get<0>(joins[k]);
            const int b = std::get<1>(joins[k]);
            double between = 0.0;
            for (; k < joins.size() && std::get<0>(joins[k]) == a && std::get<1>(joins[k]) == b;
                 ++k)
                between += std::get<2>(joins[k]);
            // Groups already joined in this pass wait for the next, with their sums anew.
            if (touched[static_cast<std::size_t>(a)] != 0 ||
                touched[static_cast<std::size_t>(b)] != 0)
                continue;
            // A group whose own cut is violated stays apart: its complement is a violated set
            // that holds the other group.
            if (boundary[static_cast<std::size_t>(a)] < 2.0 - tolerance ||
                boundary[static_cast<std::size_t>(b)] < 2.0 - tolerance)
                continue;
            if (2.0 * between < std::max(boundary[static_cast<std::size_t>(a)],
                                         boundary[static_cast<std::size_t>(b)]) -
                                    kSupportTolerance)
                continue;
            root[static_cast<std::size_t>(b)] = a;
            boundary[static_cast<std::size_t>(a)] +=
                boundary[static_cast<std::size_t>(b)] - 2.0 * between;
            touched[static_cast<std::size_t>(a)] = 1;
            touched[static_cast<std::size_t>(b)] = 1;
            merged = true;
        }
        if (poll(joins.size() + 1)) return sets;
    }
    std::vector<int> shrunkOf(static_cast<std::size_t>(n), -1);
    int shrunk = 0;
    for (int v = 0; v < n; ++v) {
        const int r = find(v);
        if (shrunkOf[static_cast<std::size_t>(r)] < 0)
            shrunkOf[static_cast<std::size_t>(r)] = shrunk++;
        shrunkOf[static_cast<std::size_t>(v)] = shrunkOf[static_cast<std::size_t>(r)];
    }
    if (shrunk < 2) return sets;
    std::vector<SupportRoad> between;
    for (const SupportRoad& road : roads) {
        const int a = shrunkOf[static_cast<std::size_t>(road.a)];
        const int b = shrunkOf[static_cast<std::size_t>(road.b)];
        if (a != b) between.push_back({a, b, road.x});
    }
    for (const std::vector<char>& inShrunk :
         MinimumCuts(shrunk, MakeNetwork(shrunk, between), tolerance, most, poll)) {
        std::vector<char> set(static_cast<std::size_t>(n), 0);
        for (int v = 0; v < n; ++v) {
            set[static_cast<std::size_t>(v)] =
                inShrunk[static_cast<std::size_t>(shrunkOf[static_cast<std::size_t>(v)])];
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

}  // namespace salesman::detail
