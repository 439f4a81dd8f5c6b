/*
 * Checks how StrToInt turns text into a 32-bit signed integer and how it refuses text by throwing
 * EConvertError. Each test walks a table of cases, first for accepted values, then for exact
 * messages, and last for how a message quotes long, control or malformed text. A failed
 * expectation does not end its loop, so one run reports every wrong row.
 */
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
        // Hexadecimal digits fill the 32 bits as a pattern, so $FFFFFFFF is -1, while decimal text
        // must lie within the signed range. The least value is written as -2147483647 - 1 because
        // 2147483648 alone does not fit a 32-bit int.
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
        {"\t5", "'\u24095' is not a valid integer value"},  // only blanks are skipped; shown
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
            // Reached only when nothing was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string_view(e.what()), c.message);
        }
    }
}

// A text that could never fit an error box is cut after 200 characters; control characters
// are shown by their pictures, so a NUL byte cannot cut the message short.
TEST(StrToIntTest, MessagesQuoteLongAndControlTextsShortAndVisibly) {
    const std::string tail = "' is not a valid integer value";
    // Owning strings, since several rows are built at run time and a view of them would dangle.
    // The literals split in two keep a following digit out of the escape: "\xff1" would be read as
    // one hexadecimal number.
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {std::string(1 << 20, '7') + "x", std::string(200, '7') + "..."},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "..."},
        // 300 Cyrillic letters: 200 of them, no letter split in half.
        {[] {
             // Each letter takes two bytes in UTF-8, so the 200 kept are 400 bytes; a limit
             // counted in bytes would keep only 100.
             std::string t;
             for (int i = 0; i < 300; ++i) t += "ж";
             return t;
         }(),
         [] {
             std::string t;
             for (int i = 0; i < 200; ++i) t += "ж";
             return t + "...";
         }()},
        {std::string("1\0"
                     "2",
                     3),
         "1\u24002"},
        {"1\t2\x7f", "1\u24092\u2421"},
        {"\xff"
         "1",
         "\ufffd1"},
    };
    for (const auto& c : cases) {
        try {
            (void)StrToInt(c.text);
            ADD_FAILURE() << "accepted " << c.text.substr(0, 20);
        } catch (const EConvertError& e) {
            // The label is cut to 20 bytes to keep the text of over a million characters out of
            // it.
            EXPECT_EQ(std::string(e.what()), "'" + c.quoted + tail) << c.text.substr(0, 20);
        }
    }
}

}  // namespace
}  // namespace salesman
