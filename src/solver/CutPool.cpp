#include "CutPool.h"

#include <algorithm>
#include <utility>

#include "SearchCore.h"

namespace salesman::detail {

double Cut::Coefficient(int a, int b) const {
    if (!comb) return in[Idx(a)] != in[Idx(b)] ? 1.0 : 0.0;
    if (touched[Idx(a)] == 0 || touched[Idx(b)] == 0) return 0.0;
    double count = in[Idx(a)] != 0 && in[Idx(b)] != 0 ? 1.0 : 0.0;
    for (const std::vector<int>& tooth : teeth) {
        if (std::binary_search(tooth.begin(), tooth.end(), a) &&
            std::binary_search(tooth.begin(), tooth.end(), b))
            count += 1.0;
    }
    return count;
}

Cut SubtourCut(const std::vector<char>& set) {
    Cut cut;
    cut.in = set;
    cut.key.push_back(0);
    for (std::size_t v = 0; v < set.size(); ++v) {
        if (set[v] != 0) cut.key.push_back(static_cast<int>(v));
    }
    return cut;
}

Cut CombCut(const Comb& comb, int n) {
    Cut cut;
    cut.comb = true;
    cut.in.assign(Idx(n), 0);
    for (const int v : comb.handle) cut.in[Idx(v)] = 1;
    cut.teeth = comb.teeth;
    cut.touched = cut.in;
    for (const std::vector<int>& tooth : comb.teeth) {
        for (const int v : tooth) cut.touched[Idx(v)] = 1;
    }
    cut.rhs = comb.limit;
    cut.key.push_back(1);
    cut.key.insert(cut.key.end(), comb.handle.begin(), comb.handle.end());
    for (const std::vector<int>& tooth : comb.teeth) {
        cut.key.push_back(-1);
        cut.key.insert(cut.key.end(), tooth.begin(), tooth.end());
    }
    return cut;
}

void CutPool::Keep(Cut cut) {
    cut.columns.clear();
    cut.values.clear();
    cut.slack = 0;
    if (cuts_.size() >= capacity_) cuts_.erase(cuts_.begin());
    cuts_.push_back(std::move(cut));
}

std::vector<Cut> CutPool::TakeViolated(const std::vector<SupportRoad>& support, double tolerance) {
    std::vector<Cut> taken;
    for (std::size_t k = 0; k < cuts_.size();) {
        double activity = 0.0;
        for (const SupportRoad& road : support)
            activity += cuts_[k].Coefficient(road.a, road.b) * road.x;
        if (!cuts_[k].ViolatedBy(activity, tolerance)) {
            ++k;
            continue;
        }
        taken.push_back(std::move(cuts_[k]));
        if (k + 1 < cuts_.size()) cuts_[k] = std::move(cuts_.back());
        cuts_.pop_back();
    }
    return taken;
}

}  // namespace salesman::detail
