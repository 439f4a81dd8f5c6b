#include "AssignmentSearch.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace salesman::detail {
namespace {

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 4;

// An optimal assignment with its duals; rows and columns are 1-based, 0 is the sentinel of
// the augmenting-path method.
struct Assignment {
    std::vector<std::int64_t> u;
    std::vector<std::int64_t> v;
    std::vector<int> rowOf;  // rowOf[column], 0 when the column is free
    std::int64_t value = 0;
};

class AssignmentSearch final : public BranchAndBound {
public:
    AssignmentSearch(const Costs& costs, SearchContext& context)
        : context_(context),
          n_(costs.n),
          work_(costs.c),
          succ_(Idx(n_), -1),
          pred_(Idx(n_), -1),
          chainEnd_(Idx(n_)),
          chainLegs_(Idx(n_), 0),
          dist_(Idx(n_) + 1),
          way_(Idx(n_) + 1),
          colOf_(Idx(n_) + 1) {
        std::iota(chainEnd_.begin(), chainEnd_.end(), 0);
        std::size_t roads = 0;
        for (const std::int64_t c : costs.c) {
            if (c < kInf) ++roads;
        }
        if (roads * kSparseShare <= Idx(n_) * Idx(n_)) {
            roadsOf_.resize(Idx(n_));
            for (int i = 0; i < n_; ++i) {
                for (int j = 0; j < n_; ++j) {
                    if (costs.c[Idx(i) * Idx(n_) + Idx(j)] < kInf) {
                        roadsOf_[Idx(i)].push_back(j + 1);
                    }
                }
            }
            reached_.assign(Idx(n_) + 1, 0);
        }
    }

    bool Prepare(std::int64_t /*upperBound*/) override {
        // Column minima as the first duals keep every reduced cost at zero or more, whatever
        // the signs of the lengths.
        current_.u.assign(Idx(n_) + 1, 0);
        current_.v.assign(Idx(n_) + 1, kInf);
        current_.rowOf.assign(Idx(n_) + 1, 0);
        for (int i = 0; i < n_; ++i) {
            for (int j = 0; j < n_; ++j) {
                current_.v[Idx(j) + 1] = std::min(current_.v[Idx(j) + 1], Work(i, j));
            }
        }
        for (int i = 1; i <= n_; ++i) {
            if (context_.Poll(Idx(n_))) return false;
            Augment(current_, i);
        }
        Evaluate(current_);
        return current_.value < kInf;
    }

    [[nodiscard]] std::int64_t Bound() const override { return current_.value; }

    [[nodiscard]] std::vector<int> StartTour() const override {
        std::vector<int> next;
        if (Patch(current_, next) >= kInf) return {};
        return TourFrom(next);
    }

    // Every assignment costs its value plus the reduced costs of its roads, which the duals keep
    // at zero or more; so one road's reduced cost adds to the bound.
    [[nodiscard]] std::int64_t BoundWith(int a, int b) const override {
        const std::int64_t cost = Cost(a, b);
        if (cost >= kInf) return kInf;
        return current_.value + cost - current_.u[Idx(a) + 1] - current_.v[Idx(b) + 1];
    }

    bool Fix(int a, int b) override {
        marks_.push_back(log_.size());
        saved_.push_back(current_);
        if (!Force(a, b)) {
            current_.value = kInf;
            return false;
        }
        Repair(current_);
        return current_.value < kInf;
    }

    void Unfix() override {
        Undo(marks_.back());
        marks_.pop_back();
        current_ = std::move(saved_.back());
        saved_.pop_back();
    }

    TourResult Search(std::int64_t limit, bool firstOnly) override {
        result_ = TourResult{};
        limit_ = limit;
        firstOnly_ = firstOnly;
        done_ = false;
        Node(current_);
        if (stopped_) result_.stopped = true;
        return result_;
    }

    // One search in place of a walk down in order: ties with the best total are searched too,
    // and a subtree whose bound equals that total is cut once its fixed path from town 0 goes
    // later in order than the best round trip.
    std::optional<TourResult> SearchFirstInOrder(std::int64_t total,
                                                 const std::vector<int>& tour) override {
        result_ = TourResult{};
        if (!tour.empty()) {
            result_.found = true;
            result_.total = total;
            result_.tour = FromTownZero(tour);
        }
        limit_ = tour.empty() ? kInf - 1 : total;
        firstOnly_ = false;
        inOrder_ = true;
        done_ = false;
        Node(current_);
        inOrder_ = false;
        if (stopped_) result_.stopped = true;
        return result_;
    }

private:
    std::int64_t& Work(int i, int j) { return work_[Idx(i) * Idx(n_) + Idx(j)]; }

    // The cost of a -> b under the fixed legs: a fixed leg shuts every other road out of its
    // start and into its end.
    [[nodiscard]] std::int64_t Cost(int a, int b) const {
        const int s = succ_[Idx(a)];
        const int p = pred_[Idx(b)];
        if ((s >= 0 && s != b) || (p >= 0 && p != a)) return kInf;
        return work_[Idx(a) * Idx(n_) + Idx(b)];
    }

    enum Kind : int { kCost, kSucc, kPred, kChainEnd, kChainLegs };

    std::vector<int>& Links(int kind) {
        switch (kind) {
            case kSucc:
                return succ_;
            case kPred:
                return pred_;
            case kChainEnd:
                return chainEnd_;
            default:
                return chainLegs_;
        }
    }

    void Set(int kind, int index, std::int64_t value) {
        std::int64_t old = 0;
        if (kind == kCost) {
            old = work_[Idx(index)];
            work_[Idx(index)] = value;
        } else {
            std::vector<int>& links = Links(kind);
            old = links[Idx(index)];
            links[Idx(index)] = static_cast<int>(value);
        }
        log_.push_back({kind, index, old});
    }

    void Undo(std::size_t mark) {
        while (log_.size() > mark) {
            const Change& change = log_.back();
            if (change.kind == kCost) {
                work_[Idx(change.index)] = change.old;
            } else {
                Links(change.kind)[Idx(change.index)] = static_cast<int>(change.old);
            }
            log_.pop_back();
        }
    }

    void Exclude(int a, int b) {
        if (Work(a, b) < kInf) Set(kCost, a * n_ + b, kInf);
    }

    // Makes a -> b a leg of every round trip: no other road leaves a or enters b, and the road
    // that would close the chain of fixed legs through a -> b early is excluded.
    bool Force(int a, int b) {
        if (succ_[Idx(a)] == b) return true;
        if (succ_[Idx(a)] >= 0 || pred_[Idx(b)] >= 0 || Work(a, b) >= kInf) return false;
        // a ends a chain of fixed legs and b begins one: their far ends are at hand.
        const int start = chainEnd_[Idx(a)];
        const int end = chainEnd_[Idx(b)];
        const int legs = chainLegs_[Idx(a)] + 1 + chainLegs_[Idx(b)];
        Set(kSucc, a, b);
        Set(kPred, b, a);
        if (start == b) return chainLegs_[Idx(a)] + 1 == n_;  // the fixed legs close a cycle
        Set(kChainEnd, start, end);
        Set(kChainEnd, end, start);
        Set(kChainLegs, start, legs);
        Set(kChainLegs, end, legs);
        if (legs < n_ - 1) Exclude(end, start);
        return true;
    }

    // The duals and the assignment along the path found, from the distances of the columns
    // scanned and the column reached last.
    void Shift(Assignment& s, int i0, int sink, std::int64_t delta) {
        for (const int j : scanned_) {
            const std::int64_t shift = delta - dist_[Idx(j)];
            s.v[Idx(j)] -= shift;
            s.u[Idx(s.rowOf[Idx(j)])] += shift;
        }
        s.u[Idx(i0)] += delta;
        for (int j = sink;;) {
            const int i = way_[Idx(j)];
            s.rowOf[Idx(j)] = i;
            if (i == i0) break;
            j = colOf_[Idx(i)];
        }
    }

    // Augment over the roads of a sparse table (the roads left by a stronger bound): each row
    // scanned relaxes its own roads only, and a heap gives the nearest column. False, with s
    // untouched, when no path of roads reaches a free column, which the dense one settles.
    bool AugmentSparse(Assignment& s, int i0) {
        using Entry = std::pair<std::int64_t, int>;
        heap_.clear();
        scanned_.clear();
        for (int j = 1; j <= n_; ++j) {
            dist_[Idx(j)] = kHuge;
            reached_[Idx(j)] = 0;
        }
        auto relax = [&](int i, std::int64_t base) {
            const int fixedTo = succ_[Idx(i - 1)] + 1;  // 0 when the row is free
            const std::int64_t ui = s.u[Idx(i)];
            const std::int64_t* row = &work_[Idx(i - 1) * Idx(n_)];
            for (const int j : roadsOf_[Idx(i - 1)]) {
                if (reached_[Idx(j)] != 0) continue;
                const int from = pred_[Idx(j - 1)];
                if (fixedTo != 0 ? j != fixedTo : from >= 0 && from != i - 1) continue;
                if (row[j - 1] >= kInf) continue;
                const std::int64_t d = base + row[j - 1] - ui - s.v[Idx(j)];
                if (d < dist_[Idx(j)]) {
                    dist_[Idx(j)] = d;
                    way_[Idx(j)] = i;
                    heap_.emplace_back(d, j);
                    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
                }
            }
        };
        relax(i0, 0);
        while (true) {
            int j = 0;
            while (!heap_.empty()) {
                std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
                const Entry top = heap_.back();
                heap_.pop_back();
                if (reached_[Idx(top.second)] == 0 && top.first == dist_[Idx(top.second)]) {
                    j = top.second;
                    break;
                }
            }
            if (j == 0) return false;
            reached_[Idx(j)] = 1;
            const std::int64_t delta = dist_[Idx(j)];
            const int i = s.rowOf[Idx(j)];
            if (i == 0) {
                Shift(s, i0, j, delta);
                return true;
            }
            scanned_.push_back(j);
            colOf_[Idx(i)] = j;
            relax(i, delta);
        }
    }

    // One shortest augmenting path from the free row i0 (1-based), Dijkstra on the reduced
    // costs (all zero or more), then the duals of the columns reached move so that they stay
    // feasible and every assigned road stays at reduced cost zero.
    void Augment(Assignment& s, int i0) {
        if (!roadsOf_.empty() && AugmentSparse(s, i0)) return;
        const int n = n_;
        todo_.clear();
        scanned_.clear();
        // Relaxes the roads of row i and returns where in todo_ the nearest column stands.
        auto relax = [&](int i, std::int64_t base) {
            const std::int64_t* row = &work_[Idx(i - 1) * Idx(n)];
            const int fixedTo = succ_[Idx(i - 1)] + 1;  // 0 when the row is free
            const std::int64_t ui = s.u[Idx(i)];
            std::size_t nearest = 0;
            std::int64_t nearestDist = kHuge + 1;
            for (std::size_t k = 0; k < todo_.size(); ++k) {
                const int j = todo_[k];
                const int from = pred_[Idx(j - 1)];
                const bool shut = fixedTo != 0 ? j != fixedTo : from >= 0 && from != i - 1;
                const std::int64_t d = base + (shut ? kInf : row[j - 1]) - ui - s.v[Idx(j)];
                std::int64_t& dj = dist_[Idx(j)];
                if (d < dj) {
                    dj = d;
                    way_[Idx(j)] = i;
                }
                if (dj < nearestDist) {
                    nearestDist = dj;
                    nearest = k;
                }
            }
            return nearest;
        };
        for (int j = 1; j <= n; ++j) {
            todo_.push_back(j);
            dist_[Idx(j)] = kHuge;
        }
        std::size_t pick = relax(i0, 0);
        int sink = 0;
        std::int64_t delta = 0;
        while (true) {
            const int j = todo_[pick];
            todo_[pick] = todo_.back();
            todo_.pop_back();
            delta = dist_[Idx(j)];
            const int i = s.rowOf[Idx(j)];
            if (i == 0) {
                sink = j;
                break;
            }
            scanned_.push_back(j);
            colOf_[Idx(i)] = j;
            pick = relax(i, delta);
        }
        Shift(s, i0, sink, delta);
    }

    static std::vector<int> TourFrom(const std::vector<int>& next) {
        std::vector<int> tour;
        int t = 0;
        do {
            tour.push_back(t);
            t = next[Idx(t)];
        } while (t != 0);
        return tour;
    }

    // Karp's patching: joins the cycles of an assignment into one round trip, each time the
    // cycle of town 0 with another one by the cheapest exchange of two free legs. Returns the
    // total (kInf when the fixed and excluded roads leave no exchange) and the successors.
    std::int64_t Patch(const Assignment& s, std::vector<int>& next) const {
        next.assign(Idx(n_), 0);
        for (int j = 1; j <= n_; ++j) next[Idx(s.rowOf[Idx(j)] - 1)] = j - 1;
        std::vector<int> cycle(Idx(n_), -1);
        int cycles = 0;
        for (int start = 0; start < n_; ++start) {
            if (cycle[Idx(start)] >= 0) continue;
            for (int t = start; cycle[Idx(t)] < 0; t = next[Idx(t)]) cycle[Idx(t)] = cycles;
            ++cycles;
        }
        std::int64_t total = s.value;
        for (; cycles > 1; --cycles) {
            const int home = cycle[0];
            std::int64_t best = kHuge;
            int bestA = -1;
            int bestB = -1;
            for (int a = 0; a < n_; ++a) {
                if (cycle[Idx(a)] != home || succ_[Idx(a)] >= 0) continue;
                const int a2 = next[Idx(a)];
                const std::int64_t* rowA = &work_[Idx(a) * Idx(n_)];
                const std::int64_t leaveA = rowA[a2];
                for (int b = 0; b < n_; ++b) {
                    if (cycle[Idx(b)] == home || succ_[Idx(b)] >= 0) continue;
                    const int b2 = next[Idx(b)];
                    const std::int64_t delta = rowA[b2] + work_[Idx(b) * Idx(n_) + Idx(a2)] -
                                               leaveA - work_[Idx(b) * Idx(n_) + Idx(b2)];
                    if (delta < best) {
                        best = delta;
                        bestA = a;
                        bestB = b;
                    }
                }
            }
            if (bestA < 0 || Cost(bestA, next[Idx(bestB)]) >= kInf ||
                Cost(bestB, next[Idx(bestA)]) >= kInf) {
                return kInf;
            }
            const int other = cycle[Idx(bestB)];
            for (int t = 0; t < n_; ++t) {
                if (cycle[Idx(t)] == other) cycle[Idx(t)] = home;
            }
            std::swap(next[Idx(bestA)], next[Idx(bestB)]);
            total += best;
        }
        return total;
    }

    void Evaluate(Assignment& s) const {
        std::int64_t total = 0;
        for (int j = 1; j <= n_; ++j) {
            const std::int64_t leg = Cost(s.rowOf[Idx(j)] - 1, j - 1);
            if (leg >= kInf) {
                s.value = kInf;
                return;
            }
            total += leg;
        }
        s.value = total;
    }

    // Re-solves after some roads were excluded: the rows that lost their road augment again.
    void Repair(Assignment& s) {
        std::vector<int> freed;
        for (int j = 1; j <= n_; ++j) {
            const int i = s.rowOf[Idx(j)];
            if (i != 0 && Cost(i - 1, j - 1) >= kInf) {
                freed.push_back(i);
                s.rowOf[Idx(j)] = 0;
            }
        }
        for (const int i : freed) Augment(s, i);
        Evaluate(s);
    }

    void Node(const Assignment& s) {
        if (!context_.EnterNode()) {
            stopped_ = true;
            done_ = true;
            return;
        }
        if (s.value > limit_) return;
        if (inOrder_ && s.value == limit_ && LaterInOrder()) return;
        // successor of every town in the assignment, then its cycles
        std::vector<int> next(Idx(n_));
        for (int j = 1; j <= n_; ++j) next[Idx(s.rowOf[Idx(j)] - 1)] = j - 1;
        std::vector<char> seen(Idx(n_), 0);
        std::vector<std::pair<int, int>> branchLegs;
        int bestFree = n_ + 1;
        bool tour = false;
        for (int start = 0; start < n_ && !tour; ++start) {
            if (seen[Idx(start)] != 0) continue;
            std::vector<std::pair<int, int>> legs;
            int length = 0;
            int t = start;
            do {
                seen[Idx(t)] = 1;
                if (succ_[Idx(t)] != next[Idx(t)]) legs.emplace_back(t, next[Idx(t)]);
                t = next[Idx(t)];
                ++length;
            } while (t != start);
            if (length == n_) {
                Found(s.value, next);
                // Round trips of the same total that come earlier in order leave this one by
                // at least one of its free legs.
                if (!inOrder_ || done_ || legs.empty()) return;
                branchLegs = std::move(legs);
                tour = true;
                break;
            }
            if (legs.empty()) return;  // a cycle of fixed legs: no round trip here
            if (static_cast<int>(legs.size()) < bestFree) {
                bestFree = static_cast<int>(legs.size());
                branchLegs = std::move(legs);
            }
        }
        // Patching only finds round trips, and costs as much as the rest of a node: near the
        // root it often improves on the first round trip, deeper down a sample is enough, the
        // sparser the longer it finds nothing.
        if (!tour && (depth_ <= kPatchDepth || ++patchTick_ >= patchEvery_)) {
            patchTick_ = 0;
            std::vector<int> patched;
            const std::int64_t total = Patch(s, patched);
            if (total <= limit_) {
                patchEvery_ = kPatchEveryFirst;
                Found(total, patched);
                if (done_ || s.value > limit_) return;
            } else if (depth_ > kPatchDepth) {
                patchEvery_ = std::min(2 * patchEvery_, kPatchEveryMost);
            }
        }
        struct Child {
            std::int64_t value;
            std::size_t r;
            Assignment solution;
        };
        std::vector<Child> children;
        for (std::size_t r = 0; r < branchLegs.size(); ++r) {
            if (context_.Poll(Idx(n_) * Idx(n_))) {
                stopped_ = true;
                done_ = true;
                return;
            }
            const std::size_t mark = log_.size();
            if (Apply(branchLegs, r) && s.value + Raise(s, branchLegs[r]) <= limit_) {
                Assignment child = s;
                Repair(child);
                if (child.value <= limit_) children.push_back({child.value, r, std::move(child)});
            }
            Undo(mark);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const Child& a, const Child& b) { return a.value < b.value; });
        OpenChildren open(context_, static_cast<int>(children.size()));
        for (Child& child : children) {
            if (done_) return;
            open.Next();
            if (child.value > limit_) break;
            const std::size_t mark = log_.size();
            Apply(branchLegs, child.r);
            ++depth_;
            Node(child.solution);
            --depth_;
            Undo(mark);
            child.solution = Assignment{};  // deep searches keep only what is still to come
        }
    }

    // With the leg a -> b excluded, the duals of s stay feasible, and the dual of row a can rise
    // by its least reduced cost and that of column b by its own: a bound of the child that
    // spares the re-solving of children that cannot lead below the limit.
    [[nodiscard]] std::int64_t Raise(const Assignment& s, const std::pair<int, int>& leg) const {
        const auto [a, b] = leg;
        std::int64_t rowLeast = kInf;
        std::int64_t columnLeast = kInf;
        for (int t = 0; t < n_; ++t) {
            if (const std::int64_t cost = Cost(a, t); cost < kInf) {
                rowLeast = std::min(rowLeast, cost - s.u[Idx(a) + 1] - s.v[Idx(t) + 1]);
            }
            if (const std::int64_t cost = Cost(t, b); cost < kInf) {
                columnLeast = std::min(columnLeast, cost - s.u[Idx(t) + 1] - s.v[Idx(b) + 1]);
            }
        }
        return std::max<std::int64_t>(rowLeast, 0) + std::max<std::int64_t>(columnLeast, 0);
    }

    bool Apply(const std::vector<std::pair<int, int>>& legs, std::size_t r) {
        for (std::size_t q = 0; q < r; ++q) {
            if (!Force(legs[q].first, legs[q].second)) return false;
        }
        Exclude(legs[r].first, legs[r].second);
        return true;
    }

    // True when the fixed legs from town 0 go later in order than the best round trip.
    [[nodiscard]] bool LaterInOrder() const {
        if (!result_.found) return false;
        int t = 0;
        for (std::size_t k = 1; k < result_.tour.size(); ++k) {
            t = succ_[Idx(t)];
            if (t < 0 || t == 0) return false;
            if (t != result_.tour[k]) return t > result_.tour[k];
        }
        return false;
    }

    void Found(std::int64_t total, const std::vector<int>& next) {
        if (inOrder_) {
            std::vector<int> tour = TourFrom(next);
            if (result_.found &&
                (total > result_.total || (total == result_.total && tour >= result_.tour))) {
                return;
            }
            result_.found = true;
            result_.total = total;
            result_.tour = std::move(tour);
            context_.Improved(total, result_.tour);
            limit_ = total;
            return;
        }
        result_.found = true;
        result_.total = total;
        result_.tour.clear();
        int t = 0;
        do {
            result_.tour.push_back(t);
            t = next[Idx(t)];
        } while (t != 0);
        context_.Improved(total, result_.tour);
        if (firstOnly_) {
            done_ = true;
        } else {
            limit_ = total - 1;
        }
    }

    struct Change {
        int kind;  // Kind
        int index;
        std::int64_t old;
    };

    SearchContext& context_;
    int n_;
    std::vector<std::int64_t> work_;
    std::vector<int> succ_;
    std::vector<int> pred_;
    // For the two ends of every chain of fixed legs: the other end and the chain's legs (a town
    // on no fixed leg is a chain of its own).
    std::vector<int> chainEnd_;
    std::vector<int> chainLegs_;
    std::vector<Change> log_;
    std::vector<std::size_t> marks_;
    std::vector<Assignment> saved_;
    Assignment current_;
    std::vector<std::int64_t> dist_;  // per column, during Augment
    std::vector<int> way_;            // per column: the row it was reached from
    std::vector<int> colOf_;          // per row: its column, for the rows reached
    std::vector<int> todo_;           // columns not yet reached for good
    std::vector<int> scanned_;
    // On a sparse table: the columns of every row's roads, 1-based, and per column whether the
    // sparse augment reached it for good, and its heap of (distance, column).
    std::vector<std::vector<int>> roadsOf_;
    std::vector<char> reached_;
    std::vector<std::pair<std::int64_t, int>> heap_;
    // The sparse augment runs on tables with at most one road in this many (speed choice).
    static constexpr std::size_t kSparseShare = 4;
    TourResult result_;
    std::int64_t limit_ = 0;
    bool firstOnly_ = false;
    bool inOrder_ = false;  // searching the first in order among the least totals
    static constexpr int kPatchDepth = 8;
    static constexpr std::uint32_t kPatchEveryFirst = 16;
    static constexpr std::uint32_t kPatchEveryMost = 1024;
    std::uint32_t patchEvery_ = kPatchEveryFirst;
    int depth_ = 0;
    std::uint32_t patchTick_ = 0;
    bool done_ = false;
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<BranchAndBound> MakeAssignmentSearch(const Costs& costs, SearchContext& context) {
    return std::make_unique<AssignmentSearch>(costs, context);
}

}  // namespace salesman::detail
