/*
 * Checks the text built for a round trip: town names in visiting order, ten underscores and the
 * total, separated by CR LF with none at the end. A trip that was not found gives one fixed
 * sentence instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RouteMessage.h"
#include "SolverTestSupport.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

TEST(RouteMessageTest, ListsNamesUnderscoresAndTotal) {
    const std::vector<std::string> names{"Город №1", "Тверь", "Клин"};
    // Towns count from 1, so {1, 3, 2} takes names[0], names[2], names[1]. The last total needs
    // more than 32 bits.
    const struct {
        RoundTrip trip;
        std::string text;
    } cases[] = {
        {Found(47, {1, 3, 2}), "Город №1\r\nКлин\r\nТверь\r\n__________\r\n47"},
        {Found(-8, {2, 3, 1}), "Тверь\r\nКлин\r\nГород №1\r\n__________\r\n-8"},
        {Found(2147483647000, {1}), "Город №1\r\n__________\r\n2147483647000"},
    };
    for (const auto& c : cases) EXPECT_EQ(RouteMessage(c.trip, names), c.text);

    // Empty names still take their line.
    EXPECT_EQ(RouteMessage(Found(0, {2, 1}), {"", ""}), "\r\n\r\n__________\r\n0");
}

TEST(RouteMessageTest, NoRoundTrip) {
    const std::string expected =
        "Решение не найдено, так как не возможно построить ни одного маршрута, проходящего "
        "через все населенные пункты.";
    EXPECT_EQ(kNoRoundTripMessage, expected);
    EXPECT_EQ(RouteMessage(RoundTrip{}, {"A", "B"}), expected);
    // Stopped but not found reads the same as no round trip, even with no names.
    RoundTrip stopped;
    stopped.stopped = true;
    EXPECT_EQ(RouteMessage(stopped, {}), expected);
}

}  // namespace
}  // namespace salesman
