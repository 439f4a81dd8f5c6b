#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace salesman {

// A text could not be read as an integer. The message names the text, as the error box shows
// it: "'abc' is not a valid integer value".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The standard text-to-integer conversion: leading spaces (' ' only) are skipped, the rest must
// be a whole 32-bit number as ParseInt32 reads it (sign, decimal, "$"/"x"/"0x" hexadecimal).
// Nothing may follow the digits, not even a space. Throws EConvertError on failure.
[[nodiscard]] std::int32_t StrToInt(std::string_view text);

// The message of a failed conversion of text; the text is quoted as MessageExcerpt gives it,
// so a very long one is cut after 200 characters.
[[nodiscard]] std::string NotAnIntegerMessage(std::string_view text);

}  // namespace salesman
