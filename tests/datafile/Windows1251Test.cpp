#include "Windows1251.h"

#include <gtest/gtest.h>

#include <string>

namespace salesman {
namespace {

// Bytes 80 to FF as the code page defines them, typed as text (98 is U+0098 by our rule).
constexpr const char* kHighBytesAsText =
    "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"            // 80
    "ђ‘’“”•–—\u0098™љ›њќћџ"       // 90
    "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"  // A0
    "°±Ііґµ¶·ё№є»јЅѕї"            // B0
    "АБВГДЕЖЗИЙКЛМНОП"            // C0
    "РСТУФХЦЧШЩЪЫЬЭЮЯ"            // D0
    "абвгдежзийклмноп"            // E0
    "рстуфхцчшщъыьэюя";           // F0

std::string AllBytes(unsigned from, unsigned to) {
    std::string bytes;
    for (unsigned b = from; b < to; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(Windows1251Test, DecodesEveryByteAsTheCodePageDefinesIt) {
    EXPECT_EQ(Windows1251ToUtf8(AllBytes(0, 0x80)), AllBytes(0, 0x80));
    EXPECT_EQ(Windows1251ToUtf8(AllBytes(0x80, 0x100)), kHighBytesAsText);
}

TEST(Windows1251Test, AllBytesSurviveARoundTrip) {
    const std::string bytes = AllBytes(0, 0x100);
    const auto back = Utf8ToWindows1251(Windows1251ToUtf8(bytes));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
}

TEST(Windows1251Test, EncodesTheProgramsOwnTexts) {
    EXPECT_EQ(Utf8ToWindows1251("Города"), "\xC3\xEE\xF0\xEE\xE4\xE0");
    EXPECT_EQ(Utf8ToWindows1251("Город №1"), "\xC3\xEE\xF0\xEE\xE4\x20\xB9\x31");
    EXPECT_EQ(Utf8ToWindows1251(""), "");
}

TEST(Windows1251Test, RefusesWhatTheCodePageCannotHoldAndInvalidUtf8) {
    const char* const cases[] = {
        "ü",                 // Latin letter outside the code page
        "Город 😀",           // beyond the basic plane
        "\xE2\x82",          // cut short
        "a\x80z",            // continuation byte alone
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(Utf8ToWindows1251(text).has_value()) << text;
        std::string out = "kept";
        EXPECT_FALSE(AppendUtf8AsWindows1251(std::string("ok") + text, out)) << text;
        EXPECT_EQ(out, "kept") << text;
    }
}

}  // namespace
}  // namespace salesman
