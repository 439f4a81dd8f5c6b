/*
 * Reads a whole text as a signed 32-bit integer, decimal or hexadecimal, and gives no value when
 * anything in it does not fit. An optional sign is taken off first, then a prefix selects the
 * hexadecimal or decimal reader. Both readers return an unsigned amount, and the sign is applied
 * last.
 */
#include "IntegerText.h"

namespace salesman {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseHexPattern(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is;
        // leading zeros do no harm.
        if (value > 0xFFFFFFFFULL) return std::nullopt;  // more than 8 significant digits
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint64_t> ParseDecimalMagnitude(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // 2147483648 itself passes, because it is valid after a minus; ParseInt32 refuses it
        // without one.
        if (value > 2147483648ULL) return std::nullopt;  // beyond any 32-bit value
    }
    return value;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::string_view hexDigits;
    bool hex = false;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        hex = true;
        hexDigits = text.substr(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        // A bare prefix leaves no digits, which ParseHexPattern refuses.
        hexDigits = text.substr(2);
    }

    if (hex) {
        const auto pattern = ParseHexPattern(hexDigits);
        if (!pattern) return std::nullopt;
        // Two's complement wrap-around, as the platform's conversion did.
        const std::uint32_t bits = negative ? 0U - *pattern : *pattern;
        // $FFFFFFFF gives -1, and -$FFFFFFFF gives 1.
        return static_cast<std::int32_t>(bits);
    }

    const auto magnitude = ParseDecimalMagnitude(text);
    if (!magnitude) return std::nullopt;
    // Negated in 64 bits, since 2147483648 has no positive 32-bit form.
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
    if (*magnitude > 2147483647ULL) return std::nullopt;
    return static_cast<std::int32_t>(*magnitude);
}

}  // namespace salesman
