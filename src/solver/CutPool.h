#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Combs.h"
#include "SubtourCuts.h"

namespace salesman::detail {

// A cut of the branch and cut's programme: a subtour inequality x(delta(S)) >= 2, or a comb's
// sum of the roads it counts <= limit.
struct Cut {
    bool comb = false;
    std::vector<char> in;                 // the set S, or the comb's handle
    std::vector<std::vector<int>> teeth;  // each ascending
    std::vector<char> touched;            // the towns of the handle and the teeth
    // The teeth again, for a quick coefficient: those of two towns as ascending pairs in
    // order, and per town the larger tooth holding it (they share no town), or -1.
    std::vector<std::pair<int, int>> pairs;
    // Per town of a comb, what holds it in one byte: kTouched, kHandle, kLargeTooth, kPair.
    std::vector<unsigned char> flags;
    static constexpr unsigned char kTouched = 1;
    static constexpr unsigned char kHandle = 2;
    static constexpr unsigned char kLargeTooth = 4;
    static constexpr unsigned char kPair = 8;
    // Per town of a comb, the other town of its tooth of two towns, -1 for none, -2 for several.
    std::vector<int> partner;
    std::vector<int> toothOf;
    // Towns that every road with a coefficient has at one end: the smaller side of S, or the
    // comb's towns; a road with both ends among them is counted from its lower end.
    std::vector<int> scan;
    double rhs = 2.0;
    std::vector<int> columns;  // the roads with a coefficient
    std::vector<double> values;
    int slack = 0;  // rounds in a row it was slack
    // Leaves one round trip out: its roads sum to at most n - 1. Stays in the programme until
    // taken out by name, never slack, never pooled.
    bool leavesOut = false;
    std::vector<int> key;  // what tells it from every other cut

    [[nodiscard]] double Coefficient(int a, int b) const {
        if (!comb)
            return in[static_cast<std::size_t>(a)] != in[static_cast<std::size_t>(b)] ? 1.0 : 0.0;
        return CombCoefficient(a, b);
    }
    [[nodiscard]] double CombCoefficient(int a, int b) const {
        if (flags.empty()) return CombCoefficientByTeeth(a, b);
        const unsigned both =
            flags[static_cast<std::size_t>(a)] & flags[static_cast<std::size_t>(b)];
        if ((both & kTouched) == 0) return 0.0;
        double count = (both & kHandle) != 0 ? 1.0 : 0.0;
        if ((both & kLargeTooth) != 0 &&
            toothOf[static_cast<std::size_t>(a)] == toothOf[static_cast<std::size_t>(b)])
            count += 1.0;
        if ((both & kPair) != 0 && IsPair(a, b)) count += 1.0;
        return count;
    }
    // The same from the handle and the teeth alone, for a comb made without flags.
    [[nodiscard]] double CombCoefficientByTeeth(int a, int b) const;
    [[nodiscard]] bool IsPair(int a, int b) const;
    // Calls f(k, value) for every road k of the town lists (road k joins town v to
    // towns[v][k].first) with a coefficient.
    template <typename Roads, typename F>
    void ForEachRoad(const std::vector<Roads>& towns, F f) const {
        for (const int v : scan) {
            for (const auto& road : towns[static_cast<std::size_t>(v)]) {
                const int u = road.first;
                if (comb && u < v && touched[static_cast<std::size_t>(u)] != 0) continue;
                const double value = Coefficient(v, u);
                if (value != 0.0) f(road, value);
            }
        }
    }
    // Whether the activity (the left side at some x) breaks the cut by more than tolerance.
    [[nodiscard]] bool ViolatedBy(double activity, double tolerance) const {
        return comb ? activity > rhs + tolerance : activity < rhs - tolerance;
    }
    // Counts one more round in which the activity left the cut slack by more than tolerance,
    // or starts again when it did not; returns the rounds in a row.
    int Age(double activity, double tolerance) {
        const bool isSlack = comb ? activity < rhs - tolerance : activity > rhs + tolerance;
        slack = isSlack ? slack + 1 : 0;
        return slack;
    }
};

// The subtour inequality of the towns marked in set (n marks).
Cut SubtourCut(const std::vector<char>& set);
// The comb's inequality over n towns.
Cut CombCut(const Comb& comb, int n);
// The inequality that leaves the round trip (every town once) out: the sum of its roads is at
// most n - 1, a comb without a handle whose teeth are its roads.
Cut LeavingOutCut(const std::vector<int>& tour);

// Cuts that left the programme, kept so that they can come back when a later solution
// violates them again; the oldest leave first once the pool is full.
class CutPool {
public:
    explicit CutPool(std::size_t capacity) : capacity_(capacity) {}

    void Keep(Cut cut);
    // Takes out of the pool every cut the support violates by more than tolerance.
    std::vector<Cut> TakeViolated(const std::vector<SupportRoad>& support, double tolerance);
    [[nodiscard]] std::size_t Size() const { return cuts_.size(); }

private:
    std::size_t capacity_;
    std::vector<Cut> cuts_;
    RoadsByTown byTown_;  // the support of the last search (kept for its room)
};

}  // namespace salesman::detail
