#include "AssignmentSearch.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace salesman::detail {
namespace {

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 4;

inline std::size_t Idx(int i) {
    return static_cast<std::size_t>(i);
}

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
        : costs_(costs),
          context_(context),
          n_(costs.n),
          work_(costs.c),
          succ_(Idx(n_), -1),
          pred_(Idx(n_), -1),
          minv_(Idx(n_) + 1),
          way_(Idx(n_) + 1),
          used_(Idx(n_) + 1) {}

    bool Prepare(std::int64_t /*upperBound*/) override {
        current_.u.assign(Idx(n_) + 1, 0);
        current_.v.assign(Idx(n_) + 1, 0);
        current_.rowOf.assign(Idx(n_) + 1, 0);
        for (int i = 1; i <= n_; ++i) Augment(current_, i);
        Evaluate(current_);
        return current_.value < kInf;
    }

    [[nodiscard]] std::int64_t Bound() const override { return current_.value; }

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

private:
    std::int64_t& Work(int i, int j) { return work_[Idx(i) * Idx(n_) + Idx(j)]; }

    void Set(int kind, int index, std::int64_t value) {
        std::int64_t old = 0;
        if (kind == 0) {
            old = work_[Idx(index)];
            work_[Idx(index)] = value;
        } else if (kind == 1) {
            old = succ_[Idx(index)];
            succ_[Idx(index)] = static_cast<int>(value);
        } else {
            old = pred_[Idx(index)];
            pred_[Idx(index)] = static_cast<int>(value);
        }
        log_.push_back({kind, index, old});
    }

    void Undo(std::size_t mark) {
        while (log_.size() > mark) {
            const Change& change = log_.back();
            if (change.kind == 0) {
                work_[Idx(change.index)] = change.old;
            } else if (change.kind == 1) {
                succ_[Idx(change.index)] = static_cast<int>(change.old);
            } else {
                pred_[Idx(change.index)] = static_cast<int>(change.old);
            }
            log_.pop_back();
        }
    }

    void Exclude(int a, int b) {
        if (Work(a, b) < kInf) Set(0, a * n_ + b, kInf);
    }

    // Makes a -> b a leg of every round trip: no other road leaves a or enters b, and the road
    // that would close the chain of fixed legs through a -> b early is excluded.
    bool Force(int a, int b) {
        if (succ_[Idx(a)] == b) return true;
        if (succ_[Idx(a)] >= 0 || pred_[Idx(b)] >= 0 || Work(a, b) >= kInf) return false;
        for (int j = 0; j < n_; ++j) {
            if (j != b) Exclude(a, j);
        }
        for (int i = 0; i < n_; ++i) {
            if (i != a) Exclude(i, b);
        }
        Set(1, a, b);
        Set(2, b, a);
        int start = a;
        int legs = 1;
        while (pred_[Idx(start)] >= 0 && start != b) {
            start = pred_[Idx(start)];
            ++legs;
        }
        if (start == b) return legs == n_;  // the fixed legs close a cycle
        int end = b;
        while (succ_[Idx(end)] >= 0) {
            end = succ_[Idx(end)];
            ++legs;
        }
        if (legs < n_ - 1) Exclude(end, start);
        return true;
    }

    // One shortest augmenting path from the free row i0 (1-based), keeping the duals feasible.
    void Augment(Assignment& s, int i0) {
        const int n = n_;
        s.rowOf[0] = i0;
        int j0 = 0;
        std::fill(minv_.begin(), minv_.end(), kHuge);
        std::fill(used_.begin(), used_.end(), 0);
        do {
            used_[Idx(j0)] = 1;
            const int i = s.rowOf[Idx(j0)];
            const std::int64_t* row = &work_[Idx(i - 1) * Idx(n)];
            const std::int64_t ui = s.u[Idx(i)];
            std::int64_t delta = kHuge;
            int j1 = 0;
            for (int j = 1; j <= n; ++j) {
                if (used_[Idx(j)] != 0) continue;
                const std::int64_t cur = row[j - 1] - ui - s.v[Idx(j)];
                if (cur < minv_[Idx(j)]) {
                    minv_[Idx(j)] = cur;
                    way_[Idx(j)] = j0;
                }
                if (minv_[Idx(j)] < delta) {
                    delta = minv_[Idx(j)];
                    j1 = j;
                }
            }
            for (int j = 0; j <= n; ++j) {
                if (used_[Idx(j)] != 0) {
                    s.u[Idx(s.rowOf[Idx(j)])] += delta;
                    s.v[Idx(j)] -= delta;
                } else {
                    minv_[Idx(j)] -= delta;
                }
            }
            j0 = j1;
        } while (s.rowOf[Idx(j0)] != 0);
        do {
            const int j1 = way_[Idx(j0)];
            s.rowOf[Idx(j0)] = s.rowOf[Idx(j1)];
            j0 = j1;
        } while (j0 != 0);
    }

    void Evaluate(Assignment& s) const {
        std::int64_t total = 0;
        for (int j = 1; j <= n_; ++j) {
            const std::int64_t leg = work_[Idx(s.rowOf[Idx(j)] - 1) * Idx(n_) + Idx(j - 1)];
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
            if (i != 0 && Work(i - 1, j - 1) >= kInf) {
                freed.push_back(i);
                s.rowOf[Idx(j)] = 0;
            }
        }
        for (const int i : freed) Augment(s, i);
        Evaluate(s);
    }

    void Node(const Assignment& s) {
        context_.CountNode();
        if (context_.Stopped()) {
            stopped_ = true;
            done_ = true;
            return;
        }
        context_.Tick();
        if (s.value > limit_) return;
        // successor of every town in the assignment, then its cycles
        std::vector<int> next(Idx(n_));
        for (int j = 1; j <= n_; ++j) next[Idx(s.rowOf[Idx(j)] - 1)] = j - 1;
        std::vector<char> seen(Idx(n_), 0);
        std::vector<std::pair<int, int>> branchLegs;
        int bestFree = n_ + 1;
        for (int start = 0; start < n_; ++start) {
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
                return;
            }
            if (legs.empty()) return;  // a cycle of fixed legs: no round trip here
            if (static_cast<int>(legs.size()) < bestFree) {
                bestFree = static_cast<int>(legs.size());
                branchLegs = std::move(legs);
            }
        }
        struct Child {
            std::int64_t value;
            std::size_t r;
            Assignment solution;
        };
        std::vector<Child> children;
        for (std::size_t r = 0; r < branchLegs.size(); ++r) {
            const std::size_t mark = log_.size();
            Assignment child = s;
            if (Apply(branchLegs, r)) {
                Repair(child);
                if (child.value <= limit_) children.push_back({child.value, r, std::move(child)});
            }
            Undo(mark);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const Child& a, const Child& b) { return a.value < b.value; });
        for (Child& child : children) {
            if (done_) return;
            if (child.value > limit_) break;
            const std::size_t mark = log_.size();
            Apply(branchLegs, child.r);
            Node(child.solution);
            Undo(mark);
        }
    }

    bool Apply(const std::vector<std::pair<int, int>>& legs, std::size_t r) {
        for (std::size_t q = 0; q < r; ++q) {
            if (!Force(legs[q].first, legs[q].second)) return false;
        }
        Exclude(legs[r].first, legs[r].second);
        return true;
    }

    void Found(std::int64_t total, const std::vector<int>& next) {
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
        int kind;  // 0 cost, 1 fixed successor, 2 fixed predecessor
        int index;
        std::int64_t old;
    };

    const Costs& costs_;
    SearchContext& context_;
    int n_;
    std::vector<std::int64_t> work_;
    std::vector<int> succ_;
    std::vector<int> pred_;
    std::vector<Change> log_;
    std::vector<std::size_t> marks_;
    std::vector<Assignment> saved_;
    Assignment current_;
    std::vector<std::int64_t> minv_;
    std::vector<int> way_;
    std::vector<char> used_;
    TourResult result_;
    std::int64_t limit_ = 0;
    bool firstOnly_ = false;
    bool done_ = false;
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<BranchAndBound> MakeAssignmentSearch(const Costs& costs, SearchContext& context) {
    return std::make_unique<AssignmentSearch>(costs, context);
}

}  // namespace salesman::detail
