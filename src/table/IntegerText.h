#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace salesman {

// Reads a whole text as a 32-bit signed integer: an optional "+" or "-", then either decimal
// digits whose signed value lies in -2147483648..2147483647, or, after "$", "x", "X", "0x"
// or "0X", hexadecimal digits (either case) that fit in 32 bits, taken as a bit pattern
// ("$FFFFFFFF" is -1). Nothing may stand before or after. Anything else gives no value.
//
// Both the route search (cell texts) and the task file reader (the town count) convert
// with it; each adds its own rules about what surrounds the number.
[[nodiscard]] std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace salesman
