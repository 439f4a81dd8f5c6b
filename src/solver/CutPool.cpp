#include "CutPool.h"

#include <algorithm>
#include <utility>

#include "SearchCore.h"

namespace salesman::detail {

double Cut::CombCoefficientByTeeth(int a, int b) const {
    if (touched[Idx(a)] == 0 || touched[Idx(b)] == 0) return 0.0;
    double count = in[Idx(a)] != 0 && in[Idx(b)] != 0 ? 1.0 : 0.0;
    if (toothOf[Idx(a)] >= 0 && toothOf[Idx(a)] == toothOf[Idx(b)]) count += 1.0;
    if (IsPair(a, b)) count += 1.0;
    return count;
}

bool Cut::IsPair(int a, int b) const {
    if (!partner.empty() && partner[Idx(a)] != -2) return partner[Idx(a)] == b;
    return std::binary_search(pairs.begin(), pairs.end(),
                              std::pair<int, int>(std::min(a, b), std::max(a, b)));
}

Cut SubtourCut(const std::vector<char>& set) {
    Cut cut;
    cut.in = set;
    cut.key.push_back(0);
    std::vector<int> outside;
    for (std::size_t v = 0; v < set.size(); ++v) {
        if (set[v] != 0) {
            cut.key.push_back(static_cast<int>(v));
        } else {
            outside.push_back(static_cast<int>(v));
        }
    }
    cut.scan.assign(cut.key.begin() + 1, cut.key.end());
    if (outside.size() < cut.scan.size()) cut.scan = std::move(outside);
    return cut;
}

Cut CombCut(const Comb& comb, int n) {
    Cut cut;
    cut.comb = true;
    cut.in.assign(Idx(n), 0);
    for (const int v : comb.handle) cut.in[Idx(v)] = 1;
    cut.teeth = comb.teeth;
    cut.touched = cut.in;
    cut.toothOf.assign(Idx(n), -1);
    for (std::size_t t = 0; t < comb.teeth.size(); ++t) {
        const std::vector<int>& tooth = comb.teeth[t];
        for (const int v : tooth) cut.touched[Idx(v)] = 1;
        if (tooth.size() == 2) {
            cut.pairs.emplace_back(tooth[0], tooth[1]);
        } else {
            for (const int v : tooth) cut.toothOf[Idx(v)] = static_cast<int>(t);
        }
    }
    std::sort(cut.pairs.begin(), cut.pairs.end());
    cut.flags.assign(Idx(n), 0);
    for (int v = 0; v < n; ++v) {
        unsigned char f = 0;
        if (cut.touched[Idx(v)] != 0) f |= Cut::kTouched;
        if (cut.in[Idx(v)] != 0) f |= Cut::kHandle;
        if (cut.toothOf[Idx(v)] >= 0) f |= Cut::kLargeTooth;
        cut.flags[Idx(v)] = f;
    }
    cut.partner.assign(Idx(n), -1);
    for (const auto& [a, b] : cut.pairs) {
        cut.flags[Idx(a)] |= Cut::kPair;
        cut.flags[Idx(b)] |= Cut::kPair;
        cut.partner[Idx(a)] = cut.partner[Idx(a)] == -1 ? b : -2;
        cut.partner[Idx(b)] = cut.partner[Idx(b)] == -1 ? a : -2;
    }
    for (int v = 0; v < n; ++v) {
        if (cut.touched[Idx(v)] != 0) cut.scan.push_back(v);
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

Cut LeavingOutCut(const std::vector<int>& tour) {
    const int n = static_cast<int>(tour.size());
    Comb roads;
    for (std::size_t k = 0; k < tour.size(); ++k) {
        const int a = tour[k];
        const int b = tour[(k + 1) % tour.size()];
        roads.teeth.push_back({std::min(a, b), std::max(a, b)});
    }
    std::sort(roads.teeth.begin(), roads.teeth.end());
    roads.limit = n - 1;
    Cut cut = CombCut(roads, n);
    cut.leavesOut = true;
    cut.key[0] = 2;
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
    if (cuts_.empty()) return taken;
    std::size_t n = 0;
    for (const SupportRoad& road : support) n = std::max(n, Idx(std::max(road.a, road.b)) + 1);
    for (const Cut& cut : cuts_) n = std::max(n, cut.in.size());
    byTown_.Build(support, n);
    const std::vector<std::size_t>& first = byTown_.first;
    const std::vector<int>& other = byTown_.other;
    const std::vector<double>& value = byTown_.value;
    for (std::size_t k = 0; k < cuts_.size();) {
        const Cut& cut = cuts_[k];
        double activity = 0.0;
        for (const int v : cut.scan) {
            const std::size_t end = first[Idx(v) + 1];
            if (!cut.comb) {
                const char side = cut.in[Idx(v)];
                for (std::size_t e = first[Idx(v)]; e < end; ++e) {
                    if (cut.in[Idx(other[e])] != side) activity += value[e];
                }
                continue;
            }
            // A road with both ends among the comb's towns counts from its lower end.
            for (std::size_t e = first[Idx(v)]; e < end; ++e) {
                const int u = other[e];
                if (u < v || (cut.flags.empty() ? cut.touched[Idx(u)] == 0
                                                : (cut.flags[Idx(u)] & Cut::kTouched) == 0))
                    continue;
                const double coefficient = cut.CombCoefficient(v, u);
                if (coefficient != 0.0) activity += coefficient * value[e];
            }
        }
        if (!cut.ViolatedBy(activity, tolerance)) {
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
