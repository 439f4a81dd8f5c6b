#pragma once

#include <cstddef>
#include <vector>

#include "SearchCore.h"

namespace salesman::detail {

// The state of every road of a symmetric search: free, fixed into every round trip searched, or
// left out; with the fixed roads of every town (at most two) and a log that undoes changes
// back to a mark, so that branching can try a choice and take it back.
class RoadStates {
public:
    static constexpr char kFree = 0;
    static constexpr char kFixed = 1;
    static constexpr char kOut = 2;

    // Every road free but the missing ones.
    explicit RoadStates(const Costs& costs) : n_(costs.n), state_(Idx(n_) * Idx(n_), kFree) {
        fixedCount_.assign(Idx(n_), 0);
        fixedNbr_.assign(Idx(n_) * 2, -1);
        for (int i = 0; i < n_; ++i) {
            for (int j = 0; j < n_; ++j) {
                if (i == j || !costs.Road(i, j)) state_[Idx(i) * Idx(n_) + Idx(j)] = kOut;
            }
        }
    }

    [[nodiscard]] char At(int i, int j) const { return state_[Idx(i) * Idx(n_) + Idx(j)]; }
    // The road numbered i * n + j.
    [[nodiscard]] char OfRoad(std::size_t road) const { return state_[road]; }
    // The roads of town i, by the town they reach.
    [[nodiscard]] const char* Row(int i) const { return &state_[Idx(i) * Idx(n_)]; }
    [[nodiscard]] const std::vector<char>& All() const { return state_; }
    [[nodiscard]] int FixedCount(int town) const { return fixedCount_[Idx(town)]; }
    [[nodiscard]] int FixedNeighbour(int town, int k) const {
        return fixedNbr_[Idx(town) * 2 + Idx(k)];
    }
    // Along the chain of fixed roads: the neighbour of town that is not previous (the later of
    // two when neither is), -1 where the chain ends.
    [[nodiscard]] int NextOnChain(int town, int previous) const {
        int next = -1;
        for (int k = 0; k < FixedCount(town); ++k) {
            const int other = FixedNeighbour(town, k);
            if (other != previous) next = other;
        }
        return next;
    }

    // Where Undo comes back to.
    [[nodiscard]] std::size_t Mark() const { return log_.size(); }
    void Undo(std::size_t mark) {
        while (log_.size() > mark) {
            const Change change = log_.back();
            log_.pop_back();
            if (State(change.a, change.b) == kFixed) {
                --fixedCount_[Idx(change.a)];
                --fixedCount_[Idx(change.b)];
            }
            State(change.a, change.b) = change.old;
            State(change.b, change.a) = change.old;
        }
    }

    // Sets the road a-b (both directions) to value, to be undone.
    void Set(int a, int b, char value) {
        const char old = State(a, b);
        log_.push_back({a, b, old});
        State(a, b) = value;
        State(b, a) = value;
        if (value == kFixed) {
            fixedNbr_[Idx(a) * 2 + Idx(fixedCount_[Idx(a)]++)] = b;
            fixedNbr_[Idx(b) * 2 + Idx(fixedCount_[Idx(b)]++)] = a;
        }
    }

    // Leaves the road a-b out; false when it is fixed.
    bool Exclude(int a, int b) {
        const char s = State(a, b);
        if (s == kFixed) return false;
        if (s == kFree) Set(a, b, kOut);
        return true;
    }

    // Makes the road a-b part of every round trip and draws the consequences: a town with two
    // fixed roads loses its others, and the road closing a chain of fixed roads early goes.
    // False when no round trip is left.
    bool Force(int a, int b) {
        const char s = State(a, b);
        if (s == kFixed) return true;
        if (s == kOut) return false;
        if (FixedCount(a) == 2 || FixedCount(b) == 2) return false;
        int roadsA = 0;
        int roadsB = 0;
        const int endA = ChainEnd(a, roadsA);
        const int endB = ChainEnd(b, roadsB);
        if (endA == b) {  // closes a cycle
            if (roadsA + 1 != n_) return false;
            Set(a, b, kFixed);
            return true;
        }
        Set(a, b, kFixed);
        Saturate(a);
        Saturate(b);
        const int roads = roadsA + roadsB + 1;
        if (roads >= 2 && roads < n_ - 1) {  // one road has no closing road of its own
            if (!Exclude(endA, endB)) return false;
        }
        return true;
    }

private:
    struct Change {
        int a;
        int b;
        char old;
    };

    char& State(int i, int j) { return state_[Idx(i) * Idx(n_) + Idx(j)]; }

    // The far end of the chain of fixed roads that ends at town a, and its number of roads.
    [[nodiscard]] int ChainEnd(int a, int& roads) const {
        roads = 0;
        int previous = -1;
        int town = a;
        while (true) {
            const int next = NextOnChain(town, previous);
            if (next < 0 || next == a) return town;
            previous = town;
            town = next;
            ++roads;
        }
    }

    // A town with two fixed roads loses its others.
    void Saturate(int town) {
        if (FixedCount(town) < 2) return;
        for (int j = 0; j < n_; ++j) {
            if (At(town, j) == kFree) Set(town, j, kOut);
        }
    }

    int n_;
    std::vector<char> state_;      // row-major, i * n + j
    std::vector<int> fixedCount_;  // per town
    std::vector<int> fixedNbr_;    // per town, its fixed roads: two places each
    std::vector<Change> log_;
};

}  // namespace salesman::detail
