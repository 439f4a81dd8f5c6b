/*
 * Checks which texts are read as 32-bit integers, in decimal or in hexadecimal after $, x or 0x,
 * and which give no value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "IntegerText.h"

namespace salesman {
namespace {

struct Case {
    std::string_view text;
    std::optional<std::int32_t> value;
};

TEST(IntegerTextTest, ParsesDecimalAndHexadecimal) {
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int.
    // Hexadecimal covers all 32 bits, so $FFFFFFFF reads as -1.
    const Case cases[] = {
        {"0", 0},
        {"0005", 5},
        {"+3", 3},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$10", 16},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$000000000001", 1},  // leading zeros are not significant
        {"$80000000", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << c.text;
}

TEST(IntegerTextTest, RefusesWhatIsNotANumber) {
    // The literal is split before its last "3", since a hex escape would otherwise take that digit
    // in as well.
    for (std::string_view text :
         {"", "-", "+", "$", "0x", "x", "3a", "a3", " 3", "3 ", "2147483648", "-2147483649",
          "99999999999", "$100000000", "1.5", "--1", "+-1", "\xEF\xBB\xBF" "3", "$G"}) {
        EXPECT_EQ(ParseInt32(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace salesman
