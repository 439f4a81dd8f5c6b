#include "SubtourCuts.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <tuple>

#include "SearchCore.h"

namespace salesman::detail {
namespace {

constexpr double kSupportTolerance = 1e-9;

// The support graph as arcs grouped by the town they leave: arcs first[v] to first[v + 1] leave
// town v, in the order of the roads, and arc twin[k] is the other direction of arc k's road;
// each has the road's value as capacity.
struct Network {
    std::vector<int> first;
    std::vector<int> head;  // town the arc enters
    std::vector<int> twin;
    std::vector<double> capacity;
};

Network MakeNetwork(int n, const std::vector<SupportRoad>& roads) {
    Network net;
    net.first.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const SupportRoad& road : roads) {
        if (road.x <= kSupportTolerance) continue;
        ++net.first[static_cast<std::size_t>(road.a) + 1];
        ++net.first[static_cast<std::size_t>(road.b) + 1];
    }
    for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v) net.first[v + 1] += net.first[v];
    const auto arcs = static_cast<std::size_t>(net.first.back());
    net.head.resize(arcs);
    net.twin.resize(arcs);
    net.capacity.resize(arcs);
    std::vector<int> fill(net.first.begin(), net.first.end() - 1);
    for (const SupportRoad& road : roads) {
        if (road.x <= kSupportTolerance) continue;
        const int ab = fill[static_cast<std::size_t>(road.a)]++;
        const int ba = fill[static_cast<std::size_t>(road.b)]++;
        net.head[static_cast<std::size_t>(ab)] = road.b;
        net.head[static_cast<std::size_t>(ba)] = road.a;
        net.twin[static_cast<std::size_t>(ab)] = ba;
        net.twin[static_cast<std::size_t>(ba)] = ab;
        net.capacity[static_cast<std::size_t>(ab)] = road.x;
        net.capacity[static_cast<std::size_t>(ba)] = road.x;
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
            for (int arc = net.first[static_cast<std::size_t>(t)];
                 arc < net.first[static_cast<std::size_t>(t) + 1]; ++arc) {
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
    //
    // A town t that no cut below the target separates from town 0 lies on town 0's side of
    // every such cut, so it joins the source for the towns after it: the cuts below the target
    // between the source and a later town stay those between town 0 and it, and so do the
    // least of them. The augmenting paths are sought from t back to the source, which soon
    // lies all around: most searches end a few roads away.
    std::vector<std::vector<char>> sets;
    const double target = 2.0 - tolerance;
    const auto towns = static_cast<std::size_t>(n);
    std::set<std::vector<char>> seen;
    std::vector<double> residual = net.capacity;
    std::vector<int> changed;  // arcs whose residual differs from the capacity
    std::vector<char> source(towns, 0);
    source[0] = 1;
    // The arc by which a search reached each town, valid where seen equals the search's number.
    std::vector<int> via(towns, -1);
    std::vector<std::uint32_t> seenIn(towns, 0);
    std::uint32_t search = 0;
    std::vector<int> queue;
    queue.reserve(towns);
    for (int t = 1; t < n && sets.size() < most; ++t) {
        for (const int arc : changed) {
            residual[static_cast<std::size_t>(arc)] = net.capacity[static_cast<std::size_t>(arc)];
        }
        changed.clear();
        double flow = 0.0;
        // Capacity scaling: paths of wide residuals first, so that a support full of tiny
        // values does not make for many tiny augmentations.
        double delta = 0.5;
        while (true) {
            ++search;
            seenIn[static_cast<std::size_t>(t)] = search;
            queue.assign(1, t);
            int reached = -1;  // the source town the search came to
            std::uint64_t work = 1;
            for (std::size_t k = 0; k < queue.size() && reached < 0; ++k) {
                const auto u = static_cast<std::size_t>(queue[k]);
                const auto end = static_cast<std::size_t>(net.first[u + 1]);
                work += end - static_cast<std::size_t>(net.first[u]);
                for (auto arc = static_cast<std::size_t>(net.first[u]); arc < end; ++arc) {
                    const int v = net.head[arc];
                    // The path goes from v to u, on the arc paired with this one.
                    const int back = net.twin[arc];
                    if (seenIn[static_cast<std::size_t>(v)] == search ||
                        residual[static_cast<std::size_t>(back)] <= delta)
                        continue;
                    seenIn[static_cast<std::size_t>(v)] = search;
                    via[static_cast<std::size_t>(v)] = back;
                    if (source[static_cast<std::size_t>(v)] != 0) {
                        reached = v;
                        break;
                    }
                    queue.push_back(v);
                }
            }
            if (poll(work)) return sets;
            if (reached < 0) {
                if (delta <= kSupportTolerance) break;
                delta = std::max(delta / 8.0, kSupportTolerance);
                continue;
            }
            double push = target - flow + 1.0;  // no need to find more than the target
            for (int v = reached; v != t;) {
                const int arc = via[static_cast<std::size_t>(v)];
                push = std::min(push, residual[static_cast<std::size_t>(arc)]);
                v = net.head[static_cast<std::size_t>(arc)];
            }
            for (int v = reached; v != t;) {
                const int arc = via[static_cast<std::size_t>(v)];
                const int back = net.twin[static_cast<std::size_t>(arc)];
                residual[static_cast<std::size_t>(arc)] -= push;
                residual[static_cast<std::size_t>(back)] += push;
                changed.push_back(arc);
                changed.push_back(back);
                v = net.head[static_cast<std::size_t>(arc)];
            }
            flow += push;
            if (flow >= target) break;
        }
        if (flow >= target) {
            source[static_cast<std::size_t>(t)] = 1;
            continue;
        }
        // The towns that the source still reaches form one side of a least cut; the set is
        // the other side, which holds t.
        ++search;
        queue.clear();
        for (int v = 0; v < n; ++v) {
            if (source[static_cast<std::size_t>(v)] == 0) continue;
            seenIn[static_cast<std::size_t>(v)] = search;
            queue.push_back(v);
        }
        for (std::size_t k = 0; k < queue.size(); ++k) {
            const auto u = static_cast<std::size_t>(queue[k]);
            const auto end = static_cast<std::size_t>(net.first[u + 1]);
            for (auto arc = static_cast<std::size_t>(net.first[u]); arc < end; ++arc) {
                const int v = net.head[arc];
                if (seenIn[static_cast<std::size_t>(v)] == search ||
                    residual[arc] <= kSupportTolerance)
                    continue;
                seenIn[static_cast<std::size_t>(v)] = search;
                queue.push_back(v);
            }
        }
        if (poll(net.head.size() + 1)) return sets;
        std::vector<char> set(towns, 1);
        for (const int v : queue) set[static_cast<std::size_t>(v)] = 0;
        if (seen.insert(set).second) sets.push_back(std::move(set));
    }
    return sets;
}

}  // namespace

void RoadsByTown::Build(const std::vector<SupportRoad>& roads, std::size_t n) {
    first.assign(n + 1, 0);
    for (const SupportRoad& road : roads) {
        ++first[Idx(road.a) + 1];
        ++first[Idx(road.b) + 1];
    }
    for (std::size_t v = 0; v < n; ++v) first[v + 1] += first[v];
    other.resize(first[n]);
    value.resize(first[n]);
    fill_.assign(first.begin(), first.end() - 1);
    for (const SupportRoad& road : roads) {
        other[fill_[Idx(road.a)]] = road.b;
        value[fill_[Idx(road.a)]++] = road.x;
        other[fill_[Idx(road.b)]] = road.a;
        value[fill_[Idx(road.b)]++] = road.x;
    }
}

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
