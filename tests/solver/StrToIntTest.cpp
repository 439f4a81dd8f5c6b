#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "StrToInt.h"

namespace salesman {
namespace {

TEST(StrToIntTest, ConvertsAfterLeadingSpaces) {
    const struct {
        std::string_view text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"   42", 42},
        {" +7", 7},
        {"  -7", -7},
        {"-1", -1},
        {"$1F", 31},
        {"  0x10", 16},
        {"x10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(StrToIntTest, RefusesWithTheTextInTheMessage) {
    const struct {
        std::string_view text;
        std::string_view message;
    } cases[] = {
        {"", "'' is not a valid integer value"},
        {"   ", "'   ' is not a valid integer value"},
        {"5 ", "'5 ' is not a valid integer value"},
        {" 5 ", "' 5 ' is not a valid integer value"},
        {"\t5", "'\t5' is not a valid integer value"},  // only blanks are skipped
        {"- 5", "'- 5' is not a valid integer value"},
        {"2147483648", "'2147483648' is not a valid integer value"},
        {"-2147483649", "'-2147483649' is not a valid integer value"},
        {"$100000000", "'$100000000' is not a valid integer value"},
        {"12a", "'12a' is not a valid integer value"},
        {"1,5", "'1,5' is not a valid integer value"},
        {"0x", "'0x' is not a valid integer value"},
        {"десять", "'десять' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            (void)StrToInt(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string_view(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace salesman
