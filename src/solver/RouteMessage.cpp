#include "RouteMessage.h"

#include <cstddef>

namespace salesman {

std::string RouteMessage(const RoundTrip& trip, const std::vector<std::string>& names) {
    if (!trip.found) return std::string(kNoRoundTripMessage);
    std::string text;
    for (int town : trip.towns) {
        text += names.at(static_cast<std::size_t>(town) - 1);
        text += "\r\n";
    }
    text += "__________\r\n";
    text += std::to_string(trip.total);
    return text;
}

}  // namespace salesman
