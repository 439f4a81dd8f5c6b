#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "RoundTrip.h"

namespace salesman::test_support {

// No road, and the longest road a cell can hold.
inline constexpr std::int32_t X = LegMatrix::kNoRoad;
inline constexpr std::int32_t kMax = 2147483647;

// rows[from - 1][to - 1] is the road from town `from` to town `to`.
inline LegMatrix Legs(const std::vector<std::vector<std::int32_t>>& rows) {
    LegMatrix legs(static_cast<int>(rows.size()));
    for (std::size_t from = 0; from < rows.size(); ++from) {
        for (std::size_t to = 0; to < rows.size(); ++to) {
            legs.Set(static_cast<int>(from) + 1, static_cast<int>(to) + 1, rows[from][to]);
        }
    }
    return legs;
}

inline RoundTrip Found(std::int64_t total, std::vector<int> towns) {
    RoundTrip trip;
    trip.found = true;
    trip.total = total;
    trip.towns = std::move(towns);
    return trip;
}

}  // namespace salesman::test_support
