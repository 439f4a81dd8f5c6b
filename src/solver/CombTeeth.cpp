#include "CombTeeth.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

#include "SearchCore.h"

namespace salesman::detail {
namespace {

// x within this of 0 or 1 counts as whole for the fractional components.
constexpr double kFractional = 0.05;
// Moves of one town in or out of a handle, each the best of all (speed choice).
constexpr int kMoves = 4;
// Only moves that raise x(delta(H)) by less than this are tried (speed choice).
constexpr double kMoveRise = 0.01;
// Only handles whose comb misses violation by less than this are moved (speed choice).
constexpr double kMoveValue = 3.0;
// Only sets up to this many towns serve as teeth (speed choice: a tooth's test scans it).
constexpr std::size_t kLargestTooth = 64;
// A handle move must make the comb more violated by this much.
constexpr double kGain = 1e-6;

struct Candidate {
    double cost;  // x(delta(T)) - 3
    int set;      // index into the sets, or -1 for the road a-b
    int a;
    int b;
};

class Grower {
public:
    Grower(int n, const std::vector<SupportRoad>& roads, const std::vector<std::vector<int>>& sets)
        : n_(n), adjacent_(Idx(n)), degree_(Idx(n), 0.0), setsOf_(Idx(n)) {
        for (const SupportRoad& road : roads) {
            const double x = std::clamp(road.x, 0.0, 1.0);
            if (x <= 0.0 || road.a == road.b) continue;
            adjacent_[Idx(road.a)].push_back({road.b, x});
            adjacent_[Idx(road.b)].push_back({road.a, x});
            degree_[Idx(road.a)] += x;
            degree_[Idx(road.b)] += x;
        }
        std::vector<char> in(Idx(n), 0);
        std::set<std::vector<int>> seen;
        for (std::vector<int> set : sets) {
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
            if (set.size() < 2 || set.size() > kLargestTooth) continue;
            if (set.front() < 0 || set.back() >= n) continue;
            if (!seen.insert(set).second) continue;
            for (const int v : set) in[Idx(v)] = 1;
            double cut = 0.0;
            for (const int v : set) {
                for (const auto& [u, x] : adjacent_[Idx(v)]) {
                    if (in[Idx(u)] == 0) cut += x;
                }
            }
            for (const int v : set) in[Idx(v)] = 0;
            // A tooth costing 1 or more never helps.
            if (cut - 3.0 >= 1.0) continue;
            const auto index = static_cast<int>(sets_.size());
            for (const int v : set) setsOf_[Idx(v)].push_back(index);
            sets_.push_back(std::move(set));
            cut_.push_back(cut);
        }
        setStamp_.assign(sets_.size(), 0);
        used_.assign(Idx(n), 0);
        handle_.assign(Idx(n), 0);
    }

    // The comb around the handle with the cheapest teeth, and x(delta(H)) plus their costs
    // (without three teeth, a value for the moves of the handle alone).
    double Teeth(const std::vector<int>& handle, std::vector<Candidate>& teeth) {
        for (const int v : handle) handle_[Idx(v)] = 1;
        double boundary = 0.0;
        candidates_.clear();
        ++stamp_;
        for (const int v : handle) {
            for (const auto& [u, x] : adjacent_[Idx(v)]) {
                if (handle_[Idx(u)] != 0) continue;
                boundary += x;
                const double cost = degree_[Idx(v)] + degree_[Idx(u)] - 2.0 * x - 3.0;
                if (cost < 1.0) candidates_.push_back({cost, -1, v, u});
            }
            for (const int s : setsOf_[Idx(v)]) {
                if (setStamp_[Idx(s)] == stamp_) continue;
                setStamp_[Idx(s)] = stamp_;
                const std::vector<int>& set = sets_[Idx(s)];
                const bool crosses = std::any_of(set.begin(), set.end(),
                                                 [&](int t) { return handle_[Idx(t)] == 0; });
                if (crosses) candidates_.push_back({cut_[Idx(s)] - 3.0, s, -1, -1});
            }
        }
        for (const int v : handle) handle_[Idx(v)] = 0;
        // Only the teeth that save something are taken in order; of the others at most one,
        // the cheapest free one, for an odd count.
        const auto saving = std::partition(candidates_.begin(), candidates_.end(),
                                           [](const Candidate& c) { return c.cost < 0.0; });
        std::sort(candidates_.begin(), saving, [this](const Candidate& p, const Candidate& q) {
            if (p.cost != q.cost) return p.cost < q.cost;
            return Size(p) < Size(q);
        });
        teeth.clear();
        double value = boundary;
        ++useStamp_;
        const auto free = [&](const Candidate& c) {
            if (c.set < 0) return used_[Idx(c.a)] != useStamp_ && used_[Idx(c.b)] != useStamp_;
            const std::vector<int>& set = sets_[Idx(c.set)];
            return std::none_of(set.begin(), set.end(),
                                [&](int t) { return used_[Idx(t)] == useStamp_; });
        };
        const auto take = [&](const Candidate& c) {
            if (c.set < 0) {
                used_[Idx(c.a)] = used_[Idx(c.b)] = useStamp_;
            } else {
                for (const int t : sets_[Idx(c.set)]) used_[Idx(t)] = useStamp_;
            }
            teeth.push_back(c);
            value += c.cost;
        };
        for (auto c = candidates_.begin(); c != saving; ++c) {
            if (free(*c)) take(*c);
        }
        // Without three teeth, what the greedy teeth give with a penalty of 1 for every tooth
        // short of three: a move of the handle may find the teeth missing.
        const double shortOf =
            value + static_cast<double>(3 - std::min<std::size_t>(teeth.size(), 3));
        if (teeth.size() % 2 == 0 && !teeth.empty()) {
            // One more tooth, or one fewer, whichever costs less.
            const Candidate* next = nullptr;
            for (auto c = saving; c != candidates_.end(); ++c) {
                if ((next == nullptr || c->cost < next->cost ||
                     (c->cost == next->cost && Size(*c) < Size(*next))) &&
                    free(*c)) {
                    next = &*c;
                }
            }
            if (next != nullptr && next->cost < -teeth.back().cost) {
                take(*next);
            } else {
                value -= teeth.back().cost;
                teeth.pop_back();
            }
        }
        return teeth.size() >= 3 ? value : shortOf;
    }

    // The comb of the handle and the teeth, in its own shape.
    Comb MakeComb(std::vector<int> handle, const std::vector<Candidate>& teeth) const {
        Comb comb;
        if (2 * handle.size() > Idx(n_)) {
            // The other side has the same boundary, and every tooth crosses it as well.
            std::vector<char> in(Idx(n_), 0);
            for (const int v : handle) in[Idx(v)] = 1;
            handle.clear();
            for (int v = 0; v < n_; ++v) {
                if (in[Idx(v)] == 0) handle.push_back(v);
            }
        }
        std::sort(handle.begin(), handle.end());
        comb.handle = std::move(handle);
        int limit = static_cast<int>(comb.handle.size());
        for (const Candidate& c : teeth) {
            std::vector<int> tooth = c.set < 0
                                         ? std::vector<int>{std::min(c.a, c.b), std::max(c.a, c.b)}
                                         : sets_[Idx(c.set)];
            limit += static_cast<int>(tooth.size()) - 1;
            comb.teeth.push_back(std::move(tooth));
        }
        std::sort(comb.teeth.begin(), comb.teeth.end());
        comb.limit = limit - static_cast<int>(comb.teeth.size() + 1) / 2;
        return comb;
    }

    // What the support counts on the comb's left side.
    [[nodiscard]] double Used(const Comb& comb) const {
        std::vector<int> tooth(Idx(n_), -1);
        std::vector<char> in(Idx(n_), 0);
        for (const int v : comb.handle) in[Idx(v)] = 1;
        for (std::size_t t = 0; t < comb.teeth.size(); ++t) {
            for (const int v : comb.teeth[t]) tooth[Idx(v)] = static_cast<int>(t);
        }
        double used = 0.0;
        for (int v = 0; v < n_; ++v) {
            for (const auto& [u, x] : adjacent_[Idx(v)]) {
                if (u < v) continue;
                if (in[Idx(v)] != 0 && in[Idx(u)] != 0) used += x;
                if (tooth[Idx(v)] >= 0 && tooth[Idx(v)] == tooth[Idx(u)]) used += x;
            }
        }
        return used;
    }

    // The towns one move away from the handle whose move raises x(delta(H)) by less than
    // rise: those in it with a road leaving it, and the ends of those roads.
    void Boundary(const std::vector<int>& handle, double rise, std::vector<int>& towns) {
        for (const int v : handle) handle_[Idx(v)] = 1;
        towns.clear();
        ++useStamp_;
        for (const int v : handle) {
            for (const auto& [u, x] : adjacent_[Idx(v)]) {
                if (handle_[Idx(u)] != 0) continue;
                for (const int t : {v, u}) {
                    if (used_[Idx(t)] == useStamp_) continue;
                    used_[Idx(t)] = useStamp_;
                    // Moved, the town's roads to the handle leave the boundary and the others
                    // join it, or the other way round.
                    double toHandle = 0.0;
                    for (const auto& [w, y] : adjacent_[Idx(t)]) {
                        if (handle_[Idx(w)] != 0) toHandle += y;
                    }
                    const double change = handle_[Idx(t)] != 0 ? 2.0 * toHandle - degree_[Idx(t)]
                                                               : degree_[Idx(t)] - 2.0 * toHandle;
                    if (change < rise) towns.push_back(t);
                }
            }
        }
        for (const int v : handle) handle_[Idx(v)] = 0;
    }

    [[nodiscard]] std::size_t Work(const std::vector<int>& handle) const {
        std::size_t work = 0;
        for (const int v : handle) work += adjacent_[Idx(v)].size() + setsOf_[Idx(v)].size();
        return work;
    }

private:
    [[nodiscard]] std::size_t Size(const Candidate& c) const {
        return c.set < 0 ? 2 : sets_[Idx(c.set)].size();
    }

    int n_;
    std::vector<std::vector<std::pair<int, double>>> adjacent_;
    std::vector<double> degree_;
    std::vector<std::vector<int>> sets_;
    std::vector<double> cut_;
    std::vector<std::vector<int>> setsOf_;
    std::vector<unsigned> setStamp_;
    std::vector<unsigned> used_;
    std::vector<char> handle_;
    std::vector<Candidate> candidates_;
    unsigned stamp_ = 0;
    unsigned useStamp_ = 0;
};

}  // namespace

std::vector<Comb> CombsAroundHandles(int n, const std::vector<SupportRoad>& roads,
                                     const std::vector<std::vector<int>>& handles,
                                     const std::vector<std::vector<int>>& sets, double tolerance,
                                     std::size_t most,
                                     const std::function<bool(std::uint64_t)>& poll) {
    std::vector<Comb> combs;
    if (n < 6 || most == 0) return combs;
    Grower grower(n, roads, sets);
    std::set<std::vector<int>> tried;
    std::set<Comb> seen;
    std::vector<std::pair<double, Comb>> found;
    std::vector<Candidate> teeth;
    std::vector<Candidate> trial;
    std::vector<int> boundary;
    std::vector<char> in(Idx(n), 0);
    for (std::vector<int> handle : handles) {
        std::sort(handle.begin(), handle.end());
        handle.erase(std::unique(handle.begin(), handle.end()), handle.end());
        if (handle.empty() || static_cast<int>(handle.size()) >= n || handle.front() < 0 ||
            handle.back() >= n)
            continue;
        if (!tried.insert(handle).second) continue;
        if (poll(grower.Work(handle) * static_cast<std::size_t>(kMoves + 1))) break;
        double value = grower.Teeth(handle, teeth);
        for (int move = 0; move < kMoves && value < kMoveValue; ++move) {
            grower.Boundary(handle, kMoveRise, boundary);
            double best = value;
            int chosen = -1;
            for (const int t : boundary) {
                std::vector<int> moved = handle;
                const auto at = std::lower_bound(moved.begin(), moved.end(), t);
                if (at != moved.end() && *at == t) {
                    moved.erase(at);
                } else {
                    moved.insert(at, t);
                }
                if (moved.empty() || static_cast<int>(moved.size()) >= n) continue;
                const double v = grower.Teeth(moved, trial);
                if (v < best - kGain) {
                    best = v;
                    chosen = t;
                }
            }
            if (chosen < 0) break;
            const auto at = std::lower_bound(handle.begin(), handle.end(), chosen);
            if (at != handle.end() && *at == chosen) {
                handle.erase(at);
            } else {
                handle.insert(at, chosen);
            }
            value = grower.Teeth(handle, teeth);
        }
        // The comb's own form is half the cut form: violated by tolerance below 1 - 2 tolerance.
        if (teeth.size() < 3 || value >= 1.0 - 2.0 * tolerance) continue;
        Comb comb = grower.MakeComb(handle, teeth);
        const double violation = grower.Used(comb) - comb.limit;
        if (violation <= tolerance || !seen.insert(comb).second) continue;
        found.emplace_back(violation, std::move(comb));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& p, const auto& q) { return p.first > q.first; });
    for (std::size_t k = 0; k < found.size() && k < most; ++k) {
        combs.push_back(std::move(found[k].second));
    }
    return combs;
}

std::vector<std::vector<int>> FractionalComponents(int n, const std::vector<SupportRoad>& roads) {
    std::vector<int> parent(Idx(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int v) {
        while (parent[Idx(v)] != v) v = parent[Idx(v)] = parent[Idx(parent[Idx(v)])];
        return v;
    };
    for (const SupportRoad& road : roads) {
        if (road.x > kFractional && road.x < 1.0 - kFractional) {
            parent[Idx(find(road.a))] = find(road.b);
        }
    }
    std::vector<std::vector<int>> byRoot(Idx(n));
    for (int v = 0; v < n; ++v) byRoot[Idx(find(v))].push_back(v);
    std::vector<std::vector<int>> components;
    for (std::vector<int>& group : byRoot) {
        if (group.size() >= 3 && static_cast<int>(group.size()) <= n - 3) {
            components.push_back(std::move(group));
        }
    }
    return components;
}

}  // namespace salesman::detail
