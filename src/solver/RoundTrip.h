#pragma once

#include <cstdint>
#include <vector>

namespace salesman {

// The leg lengths of an n-town table: At(a, b) is the length of the road from town a to
// town b, towns numbered 1..n as in the table; kNoRoad means there is no road.
class LegMatrix {
public:
    static constexpr std::int32_t kNoRoad = -1;

    LegMatrix() = default;
    explicit LegMatrix(int n)
        : n_(n > 0 ? n : 0),
          legs_(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), kNoRoad) {}

    [[nodiscard]] int Size() const { return n_; }
    [[nodiscard]] std::int32_t At(int from, int to) const { return legs_[Index(from, to)]; }
    void Set(int from, int to, std::int32_t length) { legs_[Index(from, to)] = length; }
    [[nodiscard]] bool HasRoad(int from, int to) const { return At(from, to) != kNoRoad; }

private:
    [[nodiscard]] std::size_t Index(int from, int to) const {
        return static_cast<std::size_t>(from - 1) * static_cast<std::size_t>(n_) +
               static_cast<std::size_t>(to - 1);
    }

    int n_ = 0;
    std::vector<std::int32_t> legs_;  // row-major by the town the road leaves
};

// The answer of a search: among all round trips with the smallest total, the first one in
// the enumeration order (start towns ascending, then each next town ascending).
struct RoundTrip {
    bool found = false;
    std::int64_t total = 0;  // summed in 64 bits: 1000 legs of 2^31 - 1 do not wrap
    std::vector<int> towns;  // visiting order, town numbers 1..n, start not repeated
    // The search was told to stop before it ended: it holds its best round trip so far (found
    // when it had one), not proven shortest.
    bool stopped = false;

    friend bool operator==(const RoundTrip&, const RoundTrip&) = default;
};

}  // namespace salesman
