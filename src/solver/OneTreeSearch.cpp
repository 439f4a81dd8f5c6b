#include "OneTreeSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "InOrderWalk.h"
#include "OneTreeBound.h"

namespace salesman::detail {
namespace {

constexpr char kFree = RoadStates::kFree;
constexpr char kOut = RoadStates::kOut;

class OneTreeSearch final : public BranchAndBound {
public:
    OneTreeSearch(const Costs& costs, SearchContext& context, bool combs)
        : costs_(costs),
          context_(context),
          n_(costs.n),
          combs_(combs),
          lagrangian_(costs, context),
          states_(lagrangian_.States()),
          pi_(lagrangian_.RootPi()) {}

    bool Prepare(std::int64_t upperBound) override {
        // The root bound pays off at every node below, so it gets many steps: some tables
        // (points on lines, such as pr107) converge only after thousands. About 2e8 operations.
        const double squared = static_cast<double>(n_) * static_cast<double>(n_);
        const int steps = static_cast<int>(std::clamp(2e8 / squared, 100.0, 100.0 * n_));
        const Ascent root =
            lagrangian_.Ascend(pi_, OneTreeBound::Target(upperBound - 1), std::min(steps, 10000),
                               2.0, std::numeric_limits<std::int64_t>::max());
        double bound = root.bound;
        if (lagrangian_.Interrupted()) {
            stopped_ = true;
            done_ = true;
            // Every 1-tree bounds the round trips, so the best one so far still does.
            bound_ = root.feasible ? OneTreeBound::Ceil(bound) : kInf;
            return root.feasible;
        }
        if (root.feasible && combs_ && !root.tour && upperBound < kInf &&
            OneTreeBound::Ceil(root.bound) < upperBound) {
            bound = std::max(bound, lagrangian_.Tighten(upperBound, root.bound));
            if (lagrangian_.Interrupted()) {
                stopped_ = true;
                done_ = true;
            }
        }
        bound_ = root.feasible ? OneTreeBound::Ceil(bound) : kInf;
        if (root.feasible && upperBound < kInf) lagrangian_.Eliminate(upperBound);
        lagrangian_.DropOutRoads();
        return root.feasible;
    }

    [[nodiscard]] std::int64_t Bound() const override { return bound_; }

    [[nodiscard]] std::int64_t BoundWith(int /*a*/, int /*b*/) const override { return bound_; }

    bool Fix(int a, int b) override {
        marks_.push_back(states_.Mark());
        if (a == 0) prefixFirst_ = b;
        return states_.Force(a, b);
    }

    void Unfix() override {
        states_.Undo(marks_.back());
        marks_.pop_back();
        if (states_.FixedCount(0) == 0) prefixFirst_ = -1;
    }

    TourResult Search(std::int64_t limit, bool firstOnly) override {
        result_ = TourResult{};
        limit_ = limit;
        firstOnly_ = firstOnly;
        done_ = false;
        Node(pi_, std::max(40, n_), 1.0, false);
        if (stopped_) result_.stopped = true;
        return result_;
    }

    // One search in place of a walk down in order, in two passes. The first searches as for the
    // least total, but sets aside the subtrees where the bound shows that no round trip below the
    // best total is left. The second takes those again with the least total as the limit, so
    // that ties with it are searched too, and there the roads fixed from town 0 cut every round
    // trip that comes later in order than the best one. Tables with very many ties go back to
    // the walk, far faster there.
    std::optional<TourResult> SearchFirstInOrder(std::int64_t total,
                                                 const std::vector<int>& tour) override {
        result_ = TourResult{};
        if (!tour.empty()) {
            result_.found = true;
            result_.total = total;
            result_.tour = Oriented(tour);
        }
        limit_ = tour.empty() ? kInf - 1 : total;
        firstOnly_ = false;
        inOrder_ = true;
        deferring_ = true;
        done_ = false;
        ties_ = 0;
        tooManyTies_ = false;
        deferred_.clear();
        deferredSize_ = 0;
        path_.clear();
        Node(pi_, std::max(40, n_), 1.0, false);
        deferring_ = false;
        // Every subtree left may hold a round trip below the best total: that total is the
        // least, and the ties with it are what is left to search.
        if (!stopped_) context_.Stage(SearchStage::kFirstInOrder);
        std::size_t k = 0;
        for (; k < deferred_.size() && !done_ && !tooManyTies_; ++k) {
            context_.Open(-1);
            Resume(deferred_[k]);
        }
        context_.Open(-static_cast<std::int64_t>(deferred_.size() - k));
        deferred_.clear();
        inOrder_ = false;
        if (stopped_) result_.stopped = true;
        if (!tooManyTies_ || stopped_) return result_;
        return WalkInOrder(costs_, *this, context_, result_.total, Oriented(result_.tour));
    }

private:
    struct Decision {
        int a;
        int b;
        bool fix;
    };
    struct Deferred {
        std::vector<Decision> path;
        std::vector<float> pi;
        double bound = 0.0;
    };
    static constexpr std::size_t kDeferredBytes = std::size_t{256} << 20;

    // tie: a bound above shows that no round trip here has a total below the limit (searches
    // in order only).
    void Node(const std::vector<double>& parentPi, int iterations, double step, bool tie) {
        if (!context_.EnterNode()) {
            stopped_ = true;
            done_ = true;
            return;
        }
        const std::size_t entry = states_.Mark();
        bool cut = tie && !OrderCut();
        std::vector<double> pi = parentPi;
        Ascent ascent;
        // While ties are set aside, the ascent only has to show one.
        const std::int64_t goal = deferring_ && result_.found ? limit_ - 1 : limit_;
        if (!cut)
            ascent = lagrangian_.Ascend(pi, OneTreeBound::Target(goal), iterations, step, goal);
        if (lagrangian_.Interrupted()) {
            stopped_ = true;
            done_ = true;
            states_.Undo(entry);
            return;
        }
        cut = cut || !ascent.feasible ||
              ascent.bound > static_cast<double>(limit_) + OneTreeBound::Slack(limit_);
        if (!cut && deferring_ && result_.found && OneTreeBound::Ceil(ascent.bound) >= limit_) {
            Defer(pi, ascent.bound);
            cut = true;
        }
        if (!cut && inOrder_ && !tie && result_.found &&
            OneTreeBound::Ceil(ascent.bound) >= limit_) {
            // Ties only from here on: the order cuts roads, and the bound rises with them.
            tie = true;
            const std::size_t before = states_.Mark();
            cut = !OrderCut();
            if (!cut && states_.Mark() != before) {
                ascent =
                    lagrangian_.Ascend(pi, OneTreeBound::Target(limit_), iterations, step, limit_);
                if (lagrangian_.Interrupted()) {
                    stopped_ = true;
                    done_ = true;
                    states_.Undo(entry);
                    return;
                }
                cut = !ascent.feasible ||
                      ascent.bound > static_cast<double>(limit_) + OneTreeBound::Slack(limit_);
            }
        }
        if (!cut) Branch(ascent, pi, tie);
        states_.Undo(entry);
    }

    void Branch(const Ascent& ascent, const std::vector<double>& pi, bool tie) {
        const Tree& tree = ascent.tree;
        if (ascent.tour) {
            const std::vector<int> tour = Found(tree);
            if (!inOrder_ || done_ || tour.empty()) return;
            if (deferring_) {
                Defer(pi, ascent.bound);
                return;
            }
            if (++ties_ > TieLimit()) {
                tooManyTies_ = true;
                done_ = true;
                return;
            }
            // Its total is the limit now: only ties with it are left here.
            if (!OrderBranch(pi)) Ties(tour, pi);
            return;
        }
        if (tie && OrderBranch(pi)) return;
        // Branch at the town of degree above two with the dearest free tree road, on its two
        // dearest free tree roads: leaving out the first is what a round trip most likely
        // does, and the children that keep it are soon over the limit.
        std::vector<int> roads;  // tree neighbours of town joined by free roads
        int town = DearestFreeRoad(tree, pi, 3, 2);
        if (town < 0) {
            // The tree is a round trip whose total the combs hide, as their multipliers did
            // not all settle: taken if it is the best so far, then split on its dearest free road
            // (without it, then with it). None free: it is the only round trip here.
            Found(tree);
            town = DearestFreeRoad(tree, pi, 2, 1);
            if (done_ || town < 0) return;
        }
        TreeRoads(tree, town, roads);
        std::sort(roads.begin(), roads.end(), [&](int a, int b) {
            return lagrangian_.W(town, a) + pi[Idx(a)] > lagrangian_.W(town, b) + pi[Idx(b)];
        });
        const int e1 = roads[0];
        const int e2 = roads.size() > 1 ? roads[1] : -1;
        const int childIterations = ChildIterations();
        const std::size_t mark = states_.Mark();
        const std::size_t pathMark = path_.size();
        OpenChildren open(context_, e2 >= 0 ? 3 : 2);
        open.Next();
        if (Decide(town, e1, false)) Node(pi, childIterations, kChildStep, tie);
        states_.Undo(mark);
        path_.resize(pathMark);
        if (done_) return;
        if (Decide(town, e1, true)) {
            if (e2 >= 0 && states_.FixedCount(town) < 2) {
                const std::size_t inner = states_.Mark();
                open.Next();
                if (Decide(town, e2, false)) Node(pi, childIterations, kChildStep, tie);
                states_.Undo(inner);
                path_.resize(pathMark + 1);
                open.Next();
                if (!done_ && Decide(town, e2, true)) Node(pi, childIterations, kChildStep, tie);
            } else {
                open.Next();
                Node(pi, childIterations, kChildStep, tie);
            }
        }
        states_.Undo(mark);
        path_.resize(pathMark);
    }

    // The town (not 0) of at least minDegree tree roads, minFree of them free, with the dearest
    // free tree road; -1 when there is none.
    int DearestFreeRoad(const Tree& tree, const std::vector<double>& pi, int minDegree,
                        std::size_t minFree) const {
        int town = -1;
        double dearest = -std::numeric_limits<double>::infinity();
        std::vector<int> candidates;
        for (int v = 1; v < n_; ++v) {
            if (tree.degree[Idx(v)] < minDegree) continue;
            TreeRoads(tree, v, candidates);
            if (candidates.size() < minFree) continue;
            for (const int u : candidates) {
                const double w = lagrangian_.W(v, u) + pi[Idx(u)];
                if (w > dearest) {
                    dearest = w;
                    town = v;
                }
            }
        }
        return town;
    }

    // A branching decision, kept on the path from the root so that a subtree set aside can be
    // taken up again.
    bool Decide(int a, int b, bool fix) {
        path_.push_back({a, b, fix});
        return fix ? states_.Force(a, b) : states_.Exclude(a, b);
    }

    // Sets the subtree at hand aside for the second pass; when too many are, the walk down in
    // order takes over after the first pass.
    void Defer(const std::vector<double>& pi, double bound) {
        deferredSize_ += path_.size() * sizeof(Decision) + pi.size() * sizeof(float);
        if (deferredSize_ > kDeferredBytes) {
            tooManyTies_ = true;
            context_.Open(-static_cast<std::int64_t>(deferred_.size()));
            deferred_.clear();
            return;
        }
        if (tooManyTies_) return;
        Deferred node;
        node.path = path_;
        node.pi.assign(pi.begin(), pi.end());
        node.bound = bound;
        deferred_.push_back(std::move(node));
        context_.Open(1);
    }

    void Resume(const Deferred& node) {
        if (node.bound > static_cast<double>(limit_) + OneTreeBound::Slack(limit_)) return;
        const std::size_t mark = states_.Mark();
        bool open = true;
        for (const Decision& d : node.path) {
            if (!(d.fix ? states_.Force(d.a, d.b) : states_.Exclude(d.a, d.b))) {
                open = false;
                break;
            }
        }
        if (open) {
            const std::vector<double> pi(node.pi.begin(), node.pi.end());
            Node(pi, ChildIterations(), kChildStep, true);
        }
        states_.Undo(mark);
    }

    // The tree neighbours of town joined to it by free roads.
    void TreeRoads(const Tree& tree, int town, std::vector<int>& roads) const {
        roads.clear();
        for (int v = 0; v < n_; ++v) {
            if (v == town || states_.At(town, v) != kFree) continue;
            const bool inTree =
                tree.parent[Idx(v)] == town || tree.parent[Idx(town)] == v ||
                (town != 0 && v == 0 && (tree.first == town || tree.second == town));
            if (inTree) roads.push_back(v);
        }
    }

    [[nodiscard]] int ChildIterations() const { return std::max(30, n_ / 2); }

    // The first step of a child's ascent, as a share of the gap to the target over the
    // subgradient's length: long, so that the few steps of a child can move the penalties and
    // the comb multipliers of its parent far enough (pr76: 72,000 nodes at 0.5, 18,000 at 2).
    static constexpr double kChildStep = 2.0;

    // The 1-tree is the round trip tour, of the best total: the other round trips here, split
    // by the first of its roads (in its order from town 0) that they leave out, may tie with it
    // and come earlier in order.
    void Ties(const std::vector<int>& tour, const std::vector<double>& pi) {
        const std::size_t mark = states_.Mark();
        for (int k = 1; k + 1 < n_ && !done_; ++k) {
            const int a = tour[Idx(k - 1)];
            const int b = tour[Idx(k)];
            const std::size_t inner = states_.Mark();
            if (states_.Exclude(a, b)) Node(pi, ChildIterations(), kChildStep, true);
            states_.Undo(inner);
            if (!states_.Force(a, b)) break;
        }
        states_.Undo(mark);
    }

    [[nodiscard]] int TieLimit() const { return 20 * n_; }

    // A round trip (0-based, from town 0) in the order searched: towards the town fixed first
    // from town 0, else towards the smaller neighbour of town 0.
    [[nodiscard]] std::vector<int> Oriented(const std::vector<int>& tour) const {
        std::vector<int> result = FromTownZero(tour);
        if (result.size() < 3) return result;
        const bool reverse =
            prefixFirst_ >= 0 ? result[1] != prefixFirst_ : result[1] > result.back();
        if (reverse) std::reverse(result.begin() + 1, result.end());
        return result;
    }

    // Where no round trip here is below the best total, leaves out the roads whose round trips
    // all come later in order than the best one; false when every round trip here does.
    bool OrderCut() {
        if (!result_.found) return true;
        const std::vector<int>& best = result_.tour;
        if (const int first = FirstTown(); first >= 0) {
            // The round trips here all begin with the chain of fixed roads from town 0.
            int end = 0;
            const int m = ChainVersusBest(first, end);
            if (m < 0) return m == -1;  // -1: earlier in order; -2: later (or the best itself)
            bool open = false;
            for (int z = 0; z < n_; ++z) {
                if (states_.At(end, z) != kFree) continue;
                if (z > best[Idx(m)]) {
                    states_.Set(end, z, kOut);
                } else {
                    open = true;
                }
            }
            return open;
        }
        if (states_.FixedCount(0) != 1) return true;
        // One fixed road from town 0, to f: a round trip comes first to the smaller of f and
        // the other neighbour y.
        const int f = states_.FixedNeighbour(0, 0);
        int cutAbove = -1;  // roads from town 0 to towns above this one lead later in order
        if (f > best[1]) {
            cutAbove = best[1];
        } else if (f == best[1]) {
            int end = 0;
            if (ChainVersusBest(f, end) == -2) cutAbove = f;
        }
        if (cutAbove < 0) return true;
        for (int y = cutAbove + 1; y < n_; ++y) {
            if (states_.At(0, y) == kFree) states_.Set(0, y, kOut);
        }
        return true;
    }

    // The town every round trip here visits right after town 0, when the roads fixed tell.
    [[nodiscard]] int FirstTown() const {
        if (prefixFirst_ >= 0) return prefixFirst_;
        if (states_.FixedCount(0) == 2)
            return std::min(states_.FixedNeighbour(0, 0), states_.FixedNeighbour(0, 1));
        if (states_.FixedCount(0) == 0) return -1;
        const int f = states_.FixedNeighbour(0, 0);
        for (int y = 1; y < f; ++y) {
            if (states_.At(0, y) == kFree) return -1;  // the other neighbour may come first
        }
        return f;
    }

    // Among ties only: branches on the next town in order (the first free road from the end of
    // the chain from town 0, or from town 0 itself), fixed before left out, so that round trips
    // come in order. False when the chain already goes earlier than the best round trip, where
    // any round trip within the limit is wanted.
    bool OrderBranch(const std::vector<double>& pi) {
        if (!result_.found) return false;
        int from = 0;
        if (const int first = FirstTown(); first >= 0) {
            const int m = ChainVersusBest(first, from);
            if (m == -1) return false;
            if (m == -2) return true;
        }
        int to = -1;
        for (int z = 0; z < n_ && to < 0; ++z) {
            if (states_.At(from, z) == kFree) to = z;
        }
        if (to < 0) return true;
        const std::size_t mark = states_.Mark();
        OpenChildren open(context_, 2);
        open.Next();
        if (states_.Force(from, to)) Node(pi, ChildIterations(), kChildStep, true);
        states_.Undo(mark);
        open.Next();
        if (!done_ && states_.Exclude(from, to)) Node(pi, ChildIterations(), kChildStep, true);
        states_.Undo(mark);
        return true;
    }

    // Compares the chain of fixed roads 0, first, ... with the best round trip: -1 when it goes
    // earlier in order, -2 when later or when it is the best round trip itself; else the length
    // of the chain, all equal to the start of the best one, and end is its last town.
    int ChainVersusBest(int first, int& end) const {
        const std::vector<int>& best = result_.tour;
        int previous = 0;
        int town = first;
        int m = 1;
        while (true) {
            if (town != best[Idx(m)]) return town < best[Idx(m)] ? -1 : -2;
            if (++m == n_) return -2;
            const int next = states_.NextOnChain(town, previous);
            if (next < 0) {
                end = town;
                return m;
            }
            previous = town;
            town = next;
        }
    }

    // Takes the round trip the tree has become when it is within the limit, and returns it.
    std::vector<int> Found(const Tree& tree) {
        // Neighbours of every town in the round trip the tree has become.
        std::vector<int> a(Idx(n_), -1);
        std::vector<int> b(Idx(n_), -1);
        auto link = [&](int x, int y) {
            (a[Idx(x)] < 0 ? a[Idx(x)] : b[Idx(x)]) = y;
            (a[Idx(y)] < 0 ? a[Idx(y)] : b[Idx(y)]) = x;
        };
        for (int v = 2; v < n_; ++v) link(v, tree.parent[Idx(v)]);
        link(0, tree.first);
        link(0, tree.second);
        std::vector<int> tour{0};
        int previous = 0;
        int town = prefixFirst_ >= 0 ? prefixFirst_ : std::min(tree.first, tree.second);
        while (town != 0) {
            tour.push_back(town);
            const int next = a[Idx(town)] == previous ? b[Idx(town)] : a[Idx(town)];
            previous = town;
            town = next;
        }
        const std::int64_t total = TourCost(costs_, tour);
        if (total > limit_) return {};
        if (inOrder_) {
            if (result_.found && total == result_.total && tour >= result_.tour) return tour;
            limit_ = total;
        } else if (firstOnly_) {
            done_ = true;
        } else {
            limit_ = total - 1;
        }
        result_.found = true;
        result_.total = total;
        result_.tour = tour;
        context_.Improved(total, tour);
        return tour;
    }

    const Costs& costs_;
    SearchContext& context_;
    int n_;
    bool combs_;
    OneTreeBound lagrangian_;
    RoadStates& states_;       // the bound's, which the branching changes
    std::vector<double>& pi_;  // the penalties of the towns, then the multipliers of the combs
    std::vector<std::size_t> marks_;
    std::int64_t bound_ = 0;
    int prefixFirst_ = -1;
    TourResult result_;
    std::int64_t limit_ = 0;
    bool firstOnly_ = false;
    bool inOrder_ = false;
    bool deferring_ = false;
    std::vector<Decision> path_;
    std::vector<Deferred> deferred_;
    std::size_t deferredSize_ = 0;
    int ties_ = 0;
    bool tooManyTies_ = false;
    bool done_ = false;
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<BranchAndBound> MakeOneTreeSearch(const Costs& costs, SearchContext& context,
                                                  bool combs) {
    return std::make_unique<OneTreeSearch>(costs, context, combs);
}

}  // namespace salesman::detail
