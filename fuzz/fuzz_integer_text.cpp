// The integer conversions against a plain reading of their rules, and the quoting of the
// converted text in messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "IntegerText.h"
#include "MessageExcerpt.h"
#include "StrToInt.h"

namespace {

// The rules of ParseInt32 written out the slow way, in 64 bits.
std::optional<std::int32_t> Reference(std::string_view text) {
    bool negative = false;
    // The sign is taken before the base prefix, so "-$10" gives -16, while "$-10" fails at the
    // digit loop.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        base = 16;
        text.remove_prefix(1);
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is no number.
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checking after every digit keeps the value within 32 bits before the next
        // multiplication, so 64 bits can't overflow however long the text is. Leading zeros are
        // accepted in any number.
        if (value > 0xFFFFFFFFULL) return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal digits give a bit pattern, not a magnitude: "$FFFFFFFF" is -1 and
        // "-$FFFFFFFF" is 1. Negating in unsigned arithmetic wraps without undefined behaviour.
        const auto bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0U - bits : bits);
    }
    if (negative) {
        // The negative side reaches one further: "-2147483648" passes, though its magnitude
        // doesn't fit in 32 signed bits and so is negated in 64.
        if (value > 2147483648ULL) return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<long long>(value));
    }
    if (value > 2147483647ULL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Valid UTF-8 without control characters.
bool IsVisibleUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7F) return false;
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        } else if (lead >= 0x80) {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0U) != 0x80U) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (salesman::ParseInt32(text) != Reference(text)) std::abort();

    // Only leading spaces are skipped; a trailing one reaches Reference and is refused. Text of
    // spaces alone gives npos, which substr would answer with an exception, so an empty view
    // stands in.
    const std::size_t start = text.find_first_not_of(' ');
    const std::optional<std::int32_t> expected =
        Reference(start == std::string_view::npos ? std::string_view{} : text.substr(start));
    try {
        // A returned value also differs from an empty expected, so accepting bad text aborts just
        // as a wrong number does.
        if (salesman::StrToInt(text) != expected) std::abort();
    } catch (const salesman::EConvertError& e) {
        if (expected) std::abort();
        const std::string message = e.what();
        // 200 characters of at most 3 bytes each, "...", the quotes and the words.
        if (message.size() > 200 * 4 + 64 || !IsVisibleUtf8(message)) std::abort();
    }
    const std::string excerpt = salesman::MessageExcerpt(text);
    if (!IsVisibleUtf8(excerpt)) std::abort();
    // Text of at most 200 bytes has at most 200 characters, so an ending "..." must come from the
    // text itself.
    if (text.size() <= 200 && excerpt.ends_with("...") && !text.ends_with("...")) std::abort();
    return 0;
}
