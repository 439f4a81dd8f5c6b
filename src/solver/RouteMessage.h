#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "RoundTrip.h"

namespace salesman {

// Shown when no round trip through all towns exists.
inline constexpr std::string_view kNoRoundTripMessage =
    "Решение не найдено, так как не возможно построить ни одного маршрута, проходящего через "
    "все населенные пункты.";

// The result text: for a round trip, each town's name in visiting order followed by CR LF,
// then ten underscores and CR LF, then the total in decimal with no line end after it;
// otherwise kNoRoundTripMessage. names[t - 1] is the name of town t.
[[nodiscard]] std::string RouteMessage(const RoundTrip& trip,
                                       const std::vector<std::string>& names);

}  // namespace salesman
